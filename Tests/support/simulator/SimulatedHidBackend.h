#pragma once

#include "platform/HidBackend.h"
#include "platform/MillisecondClock.h"
#include "support/simulator/SimulatedUnit.h"

#include <memory>
#include <mutex>
#include <vector>

/**
    The HID platform of the tests: a bus of SimulatedUnits that the real HidDevices lists, opens
    and talks to. Paths are "sim/hidrawN" with the lowest free N, as the kernel gives them.

    Reads wait on the clock in 1 ms steps for a report to become due, so a manual clock runs a
    2000 ms time-out at once, and the system clock lets another thread's report through within a
    millisecond. One lock guards the whole bus; it is never held while waiting.
*/
class SimulatedHidBackend : public HidBackend
{
public:
    explicit SimulatedHidBackend (MillisecondClock& clock = MillisecondClock::system());
    ~SimulatedHidBackend() override;

    /** Makes a unit and plugs it in. */
    SimulatedUnit& addUnit (const SimulatedUnit::Settings& settings);

    MillisecondClock& getClock() const { return clock; }

    std::vector<InterfaceInfo> enumerate (const ProductFilter& wanted) override;
    std::unique_ptr<HidConnection> open (const juce::String& path) override;

private:
    friend class SimulatedUnit;
    class Connection;

    void plugInDueUnits();
    int findFreeNodeNumber() const;

    MillisecondClock& clock;
    mutable std::recursive_mutex mutex;
    std::vector<std::unique_ptr<SimulatedUnit>> units;

    JUCE_DECLARE_NON_COPYABLE (SimulatedHidBackend)
};
