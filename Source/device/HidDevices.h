#pragma once

#include "device/HidDeviceInfo.h"
#include "device/Signal.h"
#include "platform/HidBackend.h"
#include "platform/MillisecondClock.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

/**
    The only place where the program touches USB. Finds the maker's units among the HID
    interfaces (supported vendor and product id, vendor usage page), names each by its device id,
    rescans every 250 ms on the message thread and announces arrivals and departures, opens a unit
    on demand with a use count, and moves reports to and from an open unit.

    One mutex guards both tables and every whole report transfer (up to 2000 ms), so at most one
    transfer is under way in the program at any time. It is never held while a Signal is emitted.
    Lock order: a device object's own mutex first, then this one.
*/
class HidDevices : private juce::Timer
{
public:
    /** Keeps a unit open for as long as it lives; a release after the unit went away does nothing. */
    class ScopedOpen
    {
    public:
        ScopedOpen (HidDevices& devices, int id);
        ~ScopedOpen();

        int getId() const { return id; }

    private:
        HidDevices& devices;
        int id;
        std::uint64_t openToken;

        JUCE_DECLARE_NON_COPYABLE (ScopedOpen)
    };

    static constexpr int rescanIntervalMs = 250;
    static constexpr int readTimeoutMs = 2000;
    static constexpr juce::uint16 vendorUsagePage = 0xFF00;

    /** Scans at once, then every 250 ms. Waits (waitForReply) take their time from the clock. */
    explicit HidDevices (std::unique_ptr<HidBackend> backend, MillisecondClock& clock = MillisecondClock::system());
    ~HidDevices() override;

    /** The present interfaces of supported units on the vendor usage page, in the platform's order. */
    std::vector<HidDeviceInfo> enumerate() const;

    /** Drops the units that left, then adds the new ones; emits deviceRemoved and deviceAdded. Message thread. */
    void rescan();

    /** Every known id, ascending. Message thread. */
    std::vector<int> getDeviceIds() const;

    /** A copy of what is known about a unit; empty for an unknown id. Any thread. */
    std::optional<HidDeviceInfo> getDeviceInfo (int id) const;

    /** Opens a known unit, or counts one more user of an open one. */
    void open (int id);

    /** Counts one user less, and closes the unit when none is left; an id that is not open does nothing. */
    void close (int id);

    /**
        Sends report `reportId` with the payload zero-padded to the unit's full output report.
        False when the unit is not open, the payload does not fit, or the write fails.
    */
    bool writeReport (int id, juce::uint8 reportId, const void* data, juce::uint16 length);

    /**
        Waits up to 2000 ms for any input report and copies the `length` bytes after its id byte
        (zeros past the end of the report). False, with data untouched, on time-out or failure.
    */
    bool readReport (int id, juce::uint8* data, juce::uint8 length);

    /** The clock that reply waits measure time with. */
    MillisecondClock& getClock() const { return clock; }

    Signal<int> deviceAdded;
    Signal<int> deviceRemoved;

private:
    struct OpenDevice;

    void timerCallback() override;
    void addDevice (const HidDeviceInfo& info);
    bool isKnownInterface (const HidDeviceInfo& info) const;
    std::vector<int> findDepartedIds (const std::vector<HidDeviceInfo>& present) const;
    std::uint64_t acquire (int id);
    void release (int id, std::uint64_t openToken);
    OpenDevice* findOpen (int id) const;

    std::unique_ptr<HidBackend> backend;
    MillisecondClock& clock;
    mutable std::mutex mutex;
    std::unordered_map<int, HidDeviceInfo> knownDevices;
    std::unordered_map<int, std::unique_ptr<OpenDevice>> openDevices;
    std::uint64_t lastOpenToken = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidDevices)
};

/**
    Reads reports from an open unit until one whose first byte is `expected` arrives (true) or
    timeoutMs have passed (false); other reports are dropped. The time is tested before each read,
    and a read may itself wait 2000 ms, so a call can last up to timeoutMs + 2000 ms.
*/
bool waitForReply (
    juce::uint8 expected, juce::uint8* buffer, juce::uint8 length, int id, HidDevices& devices, juce::uint32 timeoutMs);
