#pragma once

#include "device/DeviceSlot.h"
#include "device/HidDevices.h"
#include "platform/MillisecondClock.h"
#include "platform/VolumeFinder.h"

#include <functional>
#include <memory>
#include <optional>

/**
    One transmitter slot's storage request: asks the unit to show its storage as a drive, then
    looks for the drive with the unit's volume serial number on every 500 ms tick of the clock.
    While it switches, the unit may leave USB and come back. The request goes through phases:

    - Searching: the drive is looked for, also while the unit is away;
    - Settling: the unit is back, and its drive gets 2 s from the unit's first sighting before
      the search starts;
    - DriveFoundUnitAway: the drive is there but the unit is not; the request waits for it.

    It ends when the drive is found with the unit present (drivePath holds the drive's root), when
    the unit has stayed away 5 s since the request (it counts as unplugged), or 13 s after the
    request, when it gives up. At its end it hands the unit back (the session takes it again, or
    clears the slot of a unit that is gone); a request that ended 13 s or more after it was made
    then sets the slot's massStorageState to Error. Message thread only.
*/
class MassStorageRequest
{
public:
    enum class Phase
    {
        Idle,
        Searching,
        Settling,
        DriveFoundUnitAway
    };

    static constexpr int tickIntervalMs = 500;
    static constexpr juce::uint32 unitAbsentLimitMs = 5000;
    static constexpr juce::uint32 settleAfterSeenMs = 2000;
    static constexpr juce::uint32 giveUpAfterMs = 13000;

    /** A request for the unit in this slot; handBack gives the unit back to the session at the end. */
    MassStorageRequest (DeviceSlot& slot,
                        HidDevices& hid,
                        VolumeFinder& volumes,
                        MillisecondClock& clock,
                        std::function<void()> handBack);

    /** Asks the unit to show its storage; when the command went out, the search starts over. */
    bool show();

    /** Asks the unit to stop showing its storage; a unit that has gone does not hear it. */
    void stopShowing();

    /** Stops waiting for the drive, without handing the unit back. */
    void cancel();

    /** Whether the request still waits for its drive. */
    bool isWaiting() const { return phase != Phase::Idle; }

private:
    void tick();
    void settle (juce::uint32 now, bool present);
    bool searchDrive();
    void end (juce::uint32 sinceRequest);
    bool writeStorageCommand (juce::uint8 showOrStop);

    DeviceSlot& slot;
    HidDevices& hid;
    VolumeFinder& volumeFinder;
    MillisecondClock& clock;
    std::function<void()> handBack;
    std::unique_ptr<MillisecondClock::Ticker> ticker;
    Phase phase = Phase::Idle;
    juce::uint32 requestTime = 0;
    std::optional<juce::uint32> firstSeenTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MassStorageRequest)
};
