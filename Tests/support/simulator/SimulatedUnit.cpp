/*
 * Holds the state of one simulated HID unit under the backend's mutex: a node number (-1 when
 * unplugged), a generation raised at each plug-in, an input queue of reports each due at a clock
 * time, and a log of every report written. receive logs a write and dispatches it to the unit's
 * own handler, or else to the shared handler table; handlers answer through queueReply, which
 * applies the set faults. take gives the host the front report once it is due. unplugFor sets a
 * replug time that the backend checks in enumerate and open.
 */
#include "support/simulator/SimulatedUnit.h"

#include "device/KnownDevice.h"
#include "support/simulator/SimulatedHidBackend.h"

#include <algorithm>

namespace
{
/** Whether a time stamp of the wrapping 32-bit clock has been reached. */
bool hasPassed (juce::uint32 dueAt, juce::uint32 now)
{
    // Correct across the wrap for gaps under 2^31 ms: with dueAt 0xFFFFFFF0 and now 0x10, the
    // difference is 0x20, so the time has passed.
    return (std::int32_t) (now - dueAt) >= 0;
}
} // namespace

SimulatedUnit::Settings SimulatedUnit::transmitter (const juce::String& serialNumber)
{
    Settings settings;
    settings.vendorId = makerVendorId;
    settings.productId = transmitterProductId;
    settings.serialNumber = serialNumber;
    return settings;
}

SimulatedUnit::Settings SimulatedUnit::receiver (const juce::String& serialNumber)
{
    auto settings = transmitter (serialNumber);
    settings.productId = receiverProductId;
    return settings;
}

SimulatedUnit::SimulatedUnit (SimulatedHidBackend& owner, const Settings& unitSettings)
    : backend (owner), settings (unitSettings)
{
    // Byte 0 of each report holds the report id, so both lengths need at least one byte.
    jassert (settings.inputReportLength >= 1 && settings.outputReportLength >= 1);
}

SimulatedUnit::~SimulatedUnit() = default;

void SimulatedUnit::plug()
{
    auto lock = lockSimulator();
    // Plugging in cancels any pending return, even for a unit that is already plugged.
    replugAt.reset();

    // A unit that is already plugged keeps its node and generation, so its open connections stay
    // alive.
    if (nodeNumber >= 0)
        return;

    nodeNumber = backend.findFreeNodeNumber();
    // The new generation makes every connection from before the unplug report gone.
    ++generation;
}

void SimulatedUnit::unplug()
{
    auto lock = lockSimulator();
    nodeNumber = -1;
    replugAt.reset();
    // Reports waiting at the unplug are lost.
    inputQueue.clear();
}

void SimulatedUnit::unplugFor (int milliseconds)
{
    auto lock = lockSimulator();
    unplug();
    // Set after unplug(), which clears replugAt.
    replugAt = backend.clock.getMilliseconds() + (juce::uint32) milliseconds;
}

bool SimulatedUnit::isPlugged() const
{
    auto lock = lockSimulator();
    return nodeNumber >= 0;
}

juce::String SimulatedUnit::getPath() const
{
    auto lock = lockSimulator();
    return nodeNumber >= 0 ? "sim/hidraw" + juce::String (nodeNumber) : juce::String();
}

int SimulatedUnit::getNumOpenConnections() const
{
    auto lock = lockSimulator();
    return openConnections;
}

SimulatedUnit::Settings SimulatedUnit::getSettings() const
{
    auto lock = lockSimulator();
    return settings;
}

MillisecondClock& SimulatedUnit::getClock() const
{
    return backend.getClock();
}

void SimulatedUnit::setReleaseNumber (juce::uint16 releaseNumber)
{
    auto lock = lockSimulator();
    settings.releaseNumber = releaseNumber;
}

void SimulatedUnit::setFaults (const Faults& newFaults)
{
    auto lock = lockSimulator();
    faults = newFaults;
}

SimulatedUnit::Faults SimulatedUnit::getFaults() const
{
    auto lock = lockSimulator();
    return faults;
}

void SimulatedUnit::setHandler (juce::uint8 reportId, juce::uint8 command, SimulatedHandler handler)
{
    auto lock = lockSimulator();
    ownHandlers.add (reportId, command, std::move (handler));
}

void SimulatedUnit::setReportHandler (juce::uint8 reportId, SimulatedHandler handler)
{
    auto lock = lockSimulator();
    ownHandlers.addForReport (reportId, std::move (handler));
}

void SimulatedUnit::queueReply (juce::uint8 reportId, std::vector<juce::uint8> payload, int extraDelayMs)
{
    auto lock = lockSimulator();

    // noReply suppresses the stray reports as well as the reply.
    if (faults.noReply)
        return;

    const auto now = backend.clock.getMilliseconds();

    // Stray reports are due at once and come ahead of the reply in the queue.
    for (int i = 0; i < faults.strayReportsBeforeReply; ++i)
        push (reportId, {faults.strayFirstByte}, now);

    // Inverting the first byte turns, for example, 0x09 into 0xF6.
    if (faults.wrongFirstByte && !payload.empty())
        payload[0] = (juce::uint8) ~payload[0];

    push (reportId, payload, now + (juce::uint32) (faults.replyDelayMs + extraDelayMs));
}

bool SimulatedUnit::queueInputReport (juce::uint8 reportId, const std::vector<juce::uint8>& payload)
{
    auto lock = lockSimulator();
    return push (reportId, payload, backend.clock.getMilliseconds());
}

int SimulatedUnit::getNumQueuedReports() const
{
    auto lock = lockSimulator();
    return (int) inputQueue.size();
}

int SimulatedUnit::getNumDroppedReports() const
{
    auto lock = lockSimulator();
    return droppedReports;
}

std::vector<SimulatedRequest> SimulatedUnit::getWrittenReports() const
{
    auto lock = lockSimulator();
    return writtenReports;
}

void SimulatedUnit::clearWrittenReports()
{
    auto lock = lockSimulator();
    writtenReports.clear();
}

std::unique_lock<std::recursive_mutex> SimulatedUnit::lockSimulator() const
{
    return std::unique_lock<std::recursive_mutex> (backend.mutex);
}

bool SimulatedUnit::isAlive (int connectionGeneration) const
{
    return nodeNumber >= 0 && generation == connectionGeneration;
}

void SimulatedUnit::plugInWhenDue (juce::uint32 now)
{
    if (replugAt.has_value() && hasPassed (*replugAt, now))
        plug();
}

bool SimulatedUnit::push (juce::uint8 reportId, const std::vector<juce::uint8>& payload, juce::uint32 dueAt)
{
    // An unplugged unit sends nothing; a full queue drops the newest report, as hidraw does.
    if (nodeNumber < 0)
        return false;

    // When the queue is full, the newest report is dropped and counted.
    if (inputQueue.size() >= settings.inputQueueCapacity)
    {
        ++droppedReports;
        return false;
    }

    jassert ((int) payload.size() < settings.inputReportLength);
    QueuedReport report;
    report.dueAt = dueAt;
    report.bytes.assign ((std::size_t) settings.inputReportLength, 0);
    report.bytes[0] = reportId;
    // The payload follows the report id; bytes beyond the report length are cut.
    std::copy_n (payload.begin(), std::min (payload.size(), report.bytes.size() - 1), report.bytes.begin() + 1);
    inputQueue.push_back (std::move (report));
    return true;
}

bool SimulatedUnit::receive (int connectionGeneration, const juce::uint8* report, int size)
{
    auto lock = lockSimulator();

    // A write of the wrong length is rejected before it is logged.
    if (!isAlive (connectionGeneration) || faults.writeFails || size != settings.outputReportLength)
        return false;

    SimulatedRequest request;
    request.reportId = report[0];
    request.payload.assign (report + 1, report + size);
    writtenReports.push_back (request);

    // A handler the unit set itself takes precedence over the shared table.
    const auto* handler = ownHandlers.find (request.reportId, request.getCommand());

    if (handler == nullptr)
        handler = SimulatedHandlerTable::shared().find (request.reportId, request.getCommand());

    if (handler != nullptr)
    {
        auto call = *handler; // the handler may replace handlers while it runs
        call (*this, request);
    }

    return true;
}

SimulatedUnit::Take SimulatedUnit::take (int connectionGeneration, juce::uint8* report)
{
    auto lock = lockSimulator();

    if (!isAlive (connectionGeneration))
        return Take::gone;

    // Reports leave strictly in queue order: one that is not yet due holds back every report
    // behind it.
    if (inputQueue.empty() || !hasPassed (inputQueue.front().dueAt, backend.clock.getMilliseconds()))
        return Take::nothingYet;

    std::copy (inputQueue.front().bytes.begin(), inputQueue.front().bytes.end(), report);
    inputQueue.pop_front();
    return Take::taken;
}
