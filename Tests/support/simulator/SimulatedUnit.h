#pragma once

#include "platform/MillisecondClock.h"
#include "support/simulator/SimulatedHandlerTable.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <vector>

class SimulatedHidBackend;

/**
    A software transmitter or receiver on the simulated HID bus. It has a USB identity, report
    sizes, a bounded queue of input reports that the host reads, and switches for the faults a
    real unit shows. Every report written to it is logged and handed to its handler (see
    SimulatedHandlerTable), which answers with queueReply.

    Thread-safe: every method takes the simulator's lock, so a unit can be polled from a timer
    thread while a test plugs it, sets faults or reads its state on the message thread.
    Units are made by SimulatedHidBackend::addUnit and live as long as the backend.
*/
class SimulatedUnit
{
public:
    struct Settings
    {
        juce::uint16 vendorId = 0;
        juce::uint16 productId = 0;
        juce::String serialNumber;
        /** The USB release number (bcdDevice): 0x0168 is firmware 1.6.8. */
        juce::uint16 releaseNumber = 0x0168;
        juce::uint16 usagePage = 0xFF00;
        /** Largest input report plus the id byte (a real unit's replies are 60 bytes). */
        int inputReportLength = 61;
        /** Largest output report plus the id byte (an OTA chunk is 1536 bytes). */
        int outputReportLength = 1537;
        /** Input reports the host has not read yet; newer ones are dropped when it is full, as hidraw does. */
        std::size_t inputQueueCapacity = 64;
    };

    /** A transmitter (product 0x1E) of the maker's vendor id. */
    static Settings transmitter (const juce::String& serialNumber = "1A2B3C4D");

    /** A receiver (product 0x1F) of the maker's vendor id. */
    static Settings receiver (const juce::String& serialNumber = "5E6F7A8B");

    /** Faults of a real unit; all off by default. */
    struct Faults
    {
        /** Replies are never sent. */
        bool noReply = false;
        /** Replies become readable this long after the request. */
        int replyDelayMs = 0;
        /** Replies carry a first byte that differs from the one the handler gave. */
        bool wrongFirstByte = false;
        /** This many unrelated reports (first byte strayFirstByte) come before each reply. */
        int strayReportsBeforeReply = 0;
        juce::uint8 strayFirstByte = 0xEE;
        /** Every write fails and the unit sees nothing. */
        bool writeFails = false;
        /** The serial number cannot be read: the unit is listed with an empty one. */
        bool unreadableSerial = false;
    };

    SimulatedUnit (SimulatedHidBackend& backend, const Settings& settings);
    ~SimulatedUnit();

    /** Connects the unit: it takes the lowest free node number, as the kernel does, and is listed again. */
    void plug();

    /** Disconnects the unit: it is no longer listed, its open connections fail, its unread reports are gone. */
    void unplug();

    /** Disconnects the unit and plugs it in again once the clock has moved on this far (a reboot). */
    void unplugFor (int milliseconds);

    bool isPlugged() const;

    /** The node path while plugged, "" otherwise. */
    juce::String getPath() const;

    /** Connections the host holds open on the unit (an unplugged unit's dead ones included). */
    int getNumOpenConnections() const;

    Settings getSettings() const;

    /** The simulator's clock, which a unit's own clock and delays run on. */
    MillisecondClock& getClock() const;

    /** Changes the version that the next listing shows (e.g. after a firmware update). */
    void setReleaseNumber (juce::uint16 releaseNumber);

    void setFaults (const Faults& faults);
    Faults getFaults() const;

    /** Gives this unit its own handler for one command, ahead of the shared table. */
    void setHandler (juce::uint8 reportId, juce::uint8 command, SimulatedHandler handler);

    /** Gives this unit its own handler for every command of one report, ahead of the shared table. */
    void setReportHandler (juce::uint8 reportId, SimulatedHandler handler);

    /** Sends a reply as an input report, through the fault switches, and extraDelayMs later than they say. */
    void queueReply (juce::uint8 reportId, std::vector<juce::uint8> payload, int extraDelayMs = 0);

    /** Sends an input report as it stands; false when the queue was full and it was dropped. */
    bool queueInputReport (juce::uint8 reportId, const std::vector<juce::uint8>& payload);

    int getNumQueuedReports() const;
    int getNumDroppedReports() const;

    /** Every report the unit received, oldest first. */
    std::vector<SimulatedRequest> getWrittenReports() const;
    void clearWrittenReports();

    /**
        Calls function (State&) under the simulator's lock with this unit's State, made
        default-constructed on first use: where a protocol's handlers keep what the unit remembers.
    */
    template <typename State, typename Function>
    auto withState (Function&& function)
    {
        auto lock = lockSimulator();
        auto& slot = states[std::type_index (typeid (State))];

        if (slot == nullptr)
            slot = std::make_shared<State>();

        return function (*std::static_pointer_cast<State> (slot));
    }

private:
    friend class SimulatedHidBackend;

    struct QueuedReport
    {
        juce::uint32 dueAt = 0;
        std::vector<juce::uint8> bytes;
    };

    enum class Take
    {
        taken,
        nothingYet,
        gone
    };

    std::unique_lock<std::recursive_mutex> lockSimulator() const;
    bool isAlive (int generation) const;
    void plugInWhenDue (juce::uint32 now);
    bool push (juce::uint8 reportId, const std::vector<juce::uint8>& payload, juce::uint32 dueAt);
    bool receive (int generation, const juce::uint8* report, int size);
    Take take (int generation, juce::uint8* report);

    SimulatedHidBackend& backend;
    Settings settings;
    Faults faults;
    int nodeNumber = -1;
    std::optional<juce::uint32> replugAt;
    int generation = 0;
    int openConnections = 0;
    int droppedReports = 0;
    std::deque<QueuedReport> inputQueue;
    std::vector<SimulatedRequest> writtenReports;
    SimulatedHandlerTable ownHandlers;
    std::map<std::type_index, std::shared_ptr<void>> states;

    JUCE_DECLARE_NON_COPYABLE (SimulatedUnit)
};
