/*
 * Keeps the simulated bus of units and hands out connections to them. enumerate and open first
 * plug back in any unit whose time away is over, then use only units that hold a node number of 0
 * or more. Each Connection keeps the unit's generation from when it was opened, so its reads and
 * writes fail once the unit is unplugged, even after it comes back with a new generation. The
 * recursive mutex guards the state of every unit; readReport holds it only inside each take call
 * and sleeps on the clock between tries.
 */
#include "support/simulator/SimulatedHidBackend.h"

#include <algorithm>

/** The host's end of one open unit; dead once the unit is unplugged, even when it comes back. */
class SimulatedHidBackend::Connection : public HidConnection
{
public:
    Connection (SimulatedHidBackend& owner, SimulatedUnit& openedUnit)
        : backend (owner), unit (openedUnit), generation (openedUnit.generation),
          inputLength (openedUnit.settings.inputReportLength), outputLength (openedUnit.settings.outputReportLength)
    {
        // Only constructed inside open(), which already holds the bus lock.
        ++unit.openConnections;
    }

    ~Connection() override
    {
        // The destructor runs outside any bus call, so it takes the lock itself.
        std::lock_guard<std::recursive_mutex> lock (backend.mutex);
        --unit.openConnections;
    }

    int getInputReportLength() const override { return inputLength; }
    int getOutputReportLength() const override { return outputLength; }

    // Passing the generation makes writes through a connection from before an unplug return false.
    bool writeReport (const juce::uint8* report, int size) override { return unit.receive (generation, report, size); }

    bool readReport (juce::uint8* report, int timeoutMilliseconds) override
    {
        auto& clock = backend.clock;
        const auto start = clock.getMilliseconds();

        for (;;)
        {
            switch (unit.take (generation, report))
            {
                case SimulatedUnit::Take::taken:
                    return true;
                case SimulatedUnit::Take::gone:
                    return false;
                case SimulatedUnit::Take::nothingYet:
                    break;
            }

            // Unsigned subtraction keeps the elapsed time right across a clock wrap; with a
            // time-out of 0 the method returns after one empty try.
            if (clock.getMilliseconds() - start >= (juce::uint32) timeoutMilliseconds)
                return false;

            // Sleeping without the lock lets another thread queue reports in the meantime.
            clock.sleep (1);
        }
    }

private:
    SimulatedHidBackend& backend;
    SimulatedUnit& unit;
    const int generation;
    // The report lengths are copied at open, so a connection keeps the sizes it was opened with.
    const int inputLength;
    const int outputLength;
};

SimulatedHidBackend::SimulatedHidBackend (MillisecondClock& millisecondClock) : clock (millisecondClock) {}

SimulatedHidBackend::~SimulatedHidBackend() = default;

SimulatedUnit& SimulatedHidBackend::addUnit (const SimulatedUnit::Settings& settings)
{
    std::lock_guard<std::recursive_mutex> lock (mutex);
    // Units are held by pointer, so the reference returned stays valid when the vector grows.
    units.push_back (std::make_unique<SimulatedUnit> (*this, settings));
    units.back()->plug();
    return *units.back();
}

std::vector<HidBackend::InterfaceInfo> SimulatedHidBackend::enumerate (const ProductFilter& wanted)
{
    std::lock_guard<std::recursive_mutex> lock (mutex);
    plugInDueUnits();
    std::vector<SimulatedUnit*> plugged;

    for (auto& unit : units)
        if (unit->nodeNumber >= 0)
            plugged.push_back (unit.get());

    // Listing is by node number, not by the order in which units were added.
    std::sort (plugged.begin(), plugged.end(), [] (auto* a, auto* b) { return a->nodeNumber < b->nodeNumber; });

    std::vector<InterfaceInfo> found;

    for (auto* unit : plugged)
    {
        const auto& settings = unit->settings;

        if (!wanted (settings.vendorId, settings.productId))
            continue;

        InterfaceInfo info;
        info.vendorId = settings.vendorId;
        info.productId = settings.productId;
        info.path = unit->getPath();
        info.usagePage = settings.usagePage;
        // The unreadableSerial fault lists the unit with an empty serial number.
        info.serialNumber = unit->faults.unreadableSerial ? juce::String() : settings.serialNumber;
        info.releaseNumber = settings.releaseNumber;
        info.interfaceZeroId = "sim/usb" + juce::String (unit->nodeNumber) + ":1.0";
        found.push_back (std::move (info));
    }

    return found;
}

std::unique_ptr<HidConnection> SimulatedHidBackend::open (const juce::String& path)
{
    std::lock_guard<std::recursive_mutex> lock (mutex);
    plugInDueUnits();

    // Unplugged units are skipped, so a path freed by an unplug matches nothing until another unit
    // takes its number.
    for (auto& unit : units)
        if (unit->nodeNumber >= 0 && unit->getPath() == path)
            return std::make_unique<Connection> (*this, *unit);

    return nullptr;
}

void SimulatedHidBackend::plugInDueUnits()
{
    // In order of addition, so that units coming back at the same moment take nodes in a fixed order.
    const auto now = clock.getMilliseconds();

    for (auto& unit : units)
        unit->plugInWhenDue (now);
}

int SimulatedHidBackend::findFreeNodeNumber() const
{
    int number = 0;

    // Unplugged units hold -1 and never block a number; with plugged units on 0 and 2, the result
    // is 1.
    while (std::any_of (units.begin(), units.end(), [number] (auto& unit) { return unit->nodeNumber == number; }))
        ++number;

    return number;
}
