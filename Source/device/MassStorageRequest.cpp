/*
 * Asks a unit over HID to show its storage, then polls on a clock ticker until the drive appears
 * or time runs out, and finally calls handBack. Each tick checks whether the unit is still listed
 * and waits a settle time after it is first seen. It then looks for a mounted drive whose volume
 * serial equals the slot's serial number and stores that path in the slot. A request that ends at
 * or after giveUpAfterMs marks the slot's storage as an error; one ended by long absence does not.
 */
#include "device/MassStorageRequest.h"

#include "device/Vel2.h"

namespace
{
// The payload byte of the storage command.
constexpr juce::uint8 showStorage = 0x00;
constexpr juce::uint8 stopShowingStorage = 0x01;
} // namespace

MassStorageRequest::MassStorageRequest (DeviceSlot& slotToServe,
                                        HidDevices& hidDevices,
                                        VolumeFinder& volumes,
                                        MillisecondClock& clockToUse,
                                        std::function<void()> handBackUnit)
    : slot (slotToServe), hid (hidDevices), volumeFinder (volumes), clock (clockToUse),
      handBack (std::move (handBackUnit)), ticker (clock.createTicker ([this] { tick(); }))
{
}

bool MassStorageRequest::show()
{
    if (!writeStorageCommand (showStorage))
        return false;

    // The timing starts when the command was accepted; a failed write starts no ticker.
    requestTime = clock.getMilliseconds();
    firstSeenTime.reset();
    phase = Phase::Searching;
    ticker->start (tickIntervalMs);
    return true;
}

void MassStorageRequest::stopShowing()
{
    // The write's result is not checked.
    writeStorageCommand (stopShowingStorage);
}

void MassStorageRequest::cancel()
{
    ticker->stop();
    phase = Phase::Idle;
}

bool MassStorageRequest::writeStorageCommand (juce::uint8 showOrStop)
{
    return Vel2::writeCommand (hid, slot.hidId, Vel2::Command::storage, {showOrStop});
}

void MassStorageRequest::tick()
{
    const auto now = clock.getMilliseconds();
    const auto sinceRequest = (juce::uint32) (now - requestTime);
    const bool present = hid.getDeviceInfo (slot.hidId).has_value();

    // Away too long: unplugged (the hand-back clears the slot while the unit is gone).
    if (!present && sinceRequest >= unitAbsentLimitMs)
    {
        cancel();
        handBack();
        return;
    }

    // Once the drive is found while the unit is away, only the unit's return, or the absence limit
    // above, ends the request.
    if (phase == Phase::DriveFoundUnitAway)
    {
        if (present)
            end (sinceRequest);

        return;
    }

    settle (now, present);

    if (phase == Phase::Settling)
        return;

    if (searchDrive())
    {
        if (present || sinceRequest >= giveUpAfterMs)
            end (sinceRequest);
        else
            phase = Phase::DriveFoundUnitAway; // the drive is kept while the unit re-enumerates
    }
    else if (sinceRequest >= giveUpAfterMs)
    {
        end (sinceRequest);
    }
}

void MassStorageRequest::settle (juce::uint32 now, bool present)
{
    if (!present)
    {
        phase = Phase::Searching;
        return;
    }

    // Absence never resets firstSeenTime, so the settle time counts from the first sighting since
    // show().
    if (!firstSeenTime)
        firstSeenTime = now;

    phase = (juce::uint32) (now - *firstSeenTime) < settleAfterSeenMs ? Phase::Settling : Phase::Searching;
}

bool MassStorageRequest::searchDrive()
{
    if (slot.massStorageState.get() != MassStorageState::Mounted)
        return false;

    // The path is written even when empty, which clears an earlier one.
    slot.drivePath.set (volumeFinder.findDriveByVolumeSerial (slot.serialNumber));
    return slot.drivePath.get().isNotEmpty();
}

void MassStorageRequest::end (juce::uint32 sinceRequest)
{
    cancel();
    handBack();

    // Judged on the time alone: a drive found at or after the limit is an error too.
    if (sinceRequest >= giveUpAfterMs && slot.massStorageState.get() != MassStorageState::Error)
        slot.massStorageState.set (MassStorageState::Error);
}
