#pragma once

#include "device/DeviceSlot.h"
#include "device/HidDevices.h"
#include "device/MassStorageRequest.h"
#include "device/ScopedConnection.h"
#include "device/Signal.h"
#include "device/VEL2FirmwareUpdater.h"
#include "device/Vel2DiskFormatter.h"
#include "platform/MillisecondClock.h"
#include "platform/VolumeFinder.h"

#include <juce_events/juce_events.h>

#include <array>
#include <ctime>
#include <memory>
#include <vector>

/**
    Turns the changing set of connected units into a fixed table of 30 slots that the user
    interface binds to. A unit that HidDevices announces is taken into use unless it is excluded,
    away for a job, or in need of a firmware update; its device object is bound to the slot both
    ways, polled, and given the computer's local time. A slot is cleared when its unit leaves.
    The session steps aside while a job or the storage switch has a unit, and takes it back with
    resync. It also runs each transmitter's storage request (MassStorageRequest), one per slot,
    ticking on the given clock.

    Everything runs on the message thread.
*/
class ZelkCorvaneSession
{
public:
    static constexpr int numSlots = 30;

    ZelkCorvaneSession (HidDevices& hid,
                        VEL2FirmwareUpdater& updater,
                        Vel2DiskFormatter& formatter,
                        VolumeFinder& volumes,
                        MillisecondClock& monotonicClock = MillisecondClock::system());
    ~ZelkCorvaneSession();

    /** Offers every known unit to the session again, in ascending id order (the firmware test repeats). */
    void scanDevices();

    /** The slot holding this unit; for any other id (-1 included) a shared empty slot. */
    DeviceSlot& getDeviceSlot (int id);

    /** Present units: transmitters by ascending id, then receivers by ascending id. */
    std::vector<int> getOrderedDeviceIds() const;

    /**
        Whether the unit must be updated before use (checkMinimumVersion), asked while its device
        object, if it has one, holds back its polls, so that no poll takes a reply meant for the
        query. Talks to the unit on the message thread.
    */
    bool isFirmwareUpdateRequired (int id, const FirmwareVersion& version);

    /** Whether the disk formatter has the unit, from the moment it is named until the format has let it go. */
    bool isFormatting (int id) const;

    /** Lets a job have the unit: its device object closes it and stops polling; the slot stays, away. */
    void detachDevice (int id);

    /** Takes a unit back after a job: reattaches its device object (the slot is no longer away),
        adopts it, or clears its slot if it left. */
    void resync (int id);

    /** Whether the slot's storage request still waits for its drive. */
    bool isWaitingForDrive (int slotIndex) const;

    /** The computer's local time as seconds since 1970, for a UTC moment. */
    static juce::uint32 toLocalClock (std::time_t utcSeconds);

    /**
        The UTC moment (seconds since 1970) that a unit's clock names: the unit keeps local time,
        taken with the zone offset in force at `now`. Signed, so a clock before the offset gives a
        moment before 1970 rather than one past 2106.
    */
    static juce::int64 toUtcSeconds (juce::uint32 localClock, std::time_t now);

    /** Emitted with true after a slot was filled or cleared. */
    Signal<bool> devicesChanged;

    /** Emitted with true when a unit being taken into use has an available or required firmware update. */
    Signal<bool> updateRequired;

    /** Units the session must leave alone; a change releases the listed units' slots. */
    Property<std::vector<int>> excludedIds;

    /** While true, new units are not taken into use and the updater's hooks are ignored. */
    Property<bool> suspended{false};

private:
    void onDeviceAttached (int id);
    void onDeviceDetached (int id);
    void releaseDevices (std::vector<int> ids);
    void suspendedChanged (bool isSuspended);
    void updaterStarted (VEL2FirmwareUpdater::State);
    void updaterFinished (VEL2FirmwareUpdater::State);
    void formatterStarted (Vel2DiskFormatter::State);
    void formatterFinished (Vel2DiskFormatter::State);
    void onMassStorageStateChanged (MassStorageState state, int slotIndex);

    /** Seconds that local time is ahead of UTC at this moment. */
    static juce::int64 getZoneOffset (std::time_t utcSeconds);

    bool needsFirmwareUpdate (int id, const HidDeviceInfo& info);
    void adopt (int slotIndex, int id, const HidDeviceInfo& info);
    void releaseSlot (int slotIndex);
    int findSlotIndex (int id) const;
    int findFreeSlotIndex() const;
    bool isPending (int id) const;
    void addPending (int id);
    void unbind (DeviceSlot& slot);

    HidDevices& hid;
    VEL2FirmwareUpdater& updater;
    Vel2DiskFormatter& formatter;
    std::array<DeviceSlot, numSlots> slots;
    std::array<std::unique_ptr<MassStorageRequest>, numSlots> storageRequests; // one per slot
    DeviceSlot emptySlot;
    int updaterDeviceId = -1;
    int formatterDeviceId = -1;
    std::vector<int> pendingIds;
    ScopedConnection deviceAddedConnection, deviceRemovedConnection;
    ScopedConnection updaterStartedConnection, updaterFinishedConnection;
    ScopedConnection formatterStartedConnection, formatterFinishedConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkCorvaneSession)
};
