/*
 * Keeps a fixed array of slots in step with the transmitters and receivers the HID layer reports.
 * An attached unit with a known product id and acceptable firmware gets a free slot, a new Vel2Rx
 * or Vel2Tx, and Property bindings between slot and device; release unbinds and clears the slot.
 * Ids in pendingIds belong to units busy in the updater, the formatter or mass storage. Attach and
 * detach events for them are ignored, and the device's hidId is -1 while the slot keeps its id,
 * until resync restores or releases it.
 */
#include "device/ZelkCorvaneSession.h"

#include "device/FirmwareRequirement.h"
#include "device/KnownDevice.h"
#include "device/Vel2Rx.h"
#include "device/Vel2Tx.h"

#include <algorithm>

namespace
{
// The settings a slot shares with its device object, as (slot, device) pairs in binding order.
// Battery is not among them: it follows the device one way only.
template <typename Visit>
void forEachCommonPair (DeviceSlot& slot, Vel2& device, Visit&& visit)
{
    visit (slot.clock, device.clock);
    visit (slot.name, device.name);
    visit (slot.markerButton, device.markerButton);
}

template <typename Visit>
void forEachReceiverPair (DeviceSlot& slot, Vel2Rx& device, Visit&& visit)
{
    visit (slot.backlight, device.backlight);
    visit (slot.outputGainMode, device.outputGainMode);
    visit (slot.outputCoarseGain, device.outputCoarseGain);
    visit (slot.outputFineGain, device.outputFineGain);
    visit (slot.mergedOutput, device.mergedOutput);
    visit (slot.safetyChannel, device.safetyChannel);
}

template <typename Visit>
void forEachTransmitterPair (DeviceSlot& slot, Vel2Tx& device, Visit&& visit)
{
    visit (slot.recording, device.recording);
    visit (slot.uncompressedRecording, device.uncompressedRecording);
    visit (slot.ledsBrightness, device.ledsBrightness);
    visit (slot.alwaysRecord, device.alwaysRecord);
    visit (slot.padOff, device.padOff);
    visit (slot.pulse, device.pulse);
    visit (slot.buttonNone, device.buttonNone);
}

// A one-time copy with no link, used before binding so the slot starts with the device's values.
const auto copyToSlot = [] (auto& slotValue, auto& deviceValue) { slotValue.set (deviceValue.get()); };

/** Both ways: the slot follows the device first, then the device follows the slot. */
const auto linkBothWays = [] (auto& slotValue, auto& deviceValue)
{
    slotValue.bindTo (deviceValue);
    deviceValue.bindTo (slotValue);
};

const auto unlink = [] (auto& slotValue, auto& deviceValue)
{
    slotValue.unbind();
    deviceValue.unbind();
};

/** Drops every listener of these slot Properties' changed Signals (the interface's included). */
template <typename... Properties>
void dropListeners (Properties&... properties)
{
    (properties.changed.disconnectAll(), ...);
}

void bindCommon (DeviceSlot& slot, Vel2& device)
{
    copyToSlot (slot.name, device.name);
    copyToSlot (slot.battery, device.battery);
    copyToSlot (slot.clock, device.clock);
    copyToSlot (slot.markerButton, device.markerButton);
    // Battery is bound one way only: the slot follows the device, and slot changes never reach the
    // device.
    slot.battery.bindTo (device.battery);
    forEachCommonPair (slot, device, linkBothWays);
}

void unbindCommon (DeviceSlot& slot, Vel2& device)
{
    // Battery is unbound on its own because it is not among the common pairs.
    slot.battery.unbind();
    forEachCommonPair (slot, device, unlink);
    // Drops the interface's listeners on these slot Properties as well, so nothing left over
    // reacts to the next unit in the slot.
    dropListeners (slot.present, slot.name, slot.battery, slot.clock);
}

void bindReceiver (DeviceSlot& slot, Vel2Rx& device)
{
    bindCommon (slot, device);
    forEachReceiverPair (slot, device, copyToSlot);
    forEachReceiverPair (slot, device, linkBothWays);
}

void unbindReceiver (DeviceSlot& slot, Vel2Rx& device)
{
    unbindCommon (slot, device);
    forEachReceiverPair (slot, device, unlink);
    dropListeners (slot.backlight,
                   slot.outputGainMode,
                   slot.outputCoarseGain,
                   slot.outputFineGain,
                   slot.mergedOutput,
                   slot.safetyChannel);
}

void bindTransmitter (DeviceSlot& slot, Vel2Tx& device)
{
    bindCommon (slot, device);

    // pulse is not copied first: binding the slot to the device takes the device's value.
    forEachTransmitterPair (slot,
                            device,
                            [&] (auto& slotValue, auto& deviceValue)
                            {
                                // The lambda is instantiated for slot Properties of different
                                // types, and comparing their addresses directly would not compile.
                                // Casting both to void* makes the identity check valid for every
                                // type.
                                if ((void*) &slotValue != (void*) &slot.pulse)
                                    copyToSlot (slotValue, deviceValue);
                            });
    forEachTransmitterPair (slot, device, linkBothWays);
}

void unbindTransmitter (DeviceSlot& slot, Vel2Tx& device)
{
    unbindCommon (slot, device);
    forEachTransmitterPair (slot, device, unlink);

    // Emptying massStorageState's listeners also removes the session's own storage listener.
    dropListeners (slot.recording,
                   slot.uncompressedRecording,
                   slot.markerButton,
                   slot.ledsBrightness,
                   slot.alwaysRecord,
                   slot.padOff,
                   slot.pulse,
                   slot.massStorageState,
                   slot.drivePath,
                   slot.buttonNone);
}

bool contains (const std::vector<int>& ids, int id)
{
    return std::find (ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

ZelkCorvaneSession::ZelkCorvaneSession (HidDevices& hidDevices,
                                        VEL2FirmwareUpdater& firmwareUpdater,
                                        Vel2DiskFormatter& diskFormatter,
                                        VolumeFinder& volumes,
                                        MillisecondClock& monotonicClock)
    : hid (hidDevices), updater (firmwareUpdater), formatter (diskFormatter)
{
    // Each request gets its slot. Its callback reads slots[i].hidId when it runs, not when the
    // request is built, so it resyncs whichever unit holds the slot then.
    for (size_t i = 0; i < slots.size(); ++i)
        storageRequests[i] = std::make_unique<MassStorageRequest> (
            slots[i], hid, volumes, monotonicClock, [this, i] { resync (slots[i].hidId); });

    // Excluded ids are released as if detached, and onDeviceAttached refuses them from then on.
    excludedIds.changed.connect ([this] (std::vector<int> ids) { releaseDevices (std::move (ids)); });
    suspended.changed.connect ([this] (bool isSuspended) { suspendedChanged (isSuspended); });
    deviceAddedConnection = hid.deviceAdded.connectMethodScoped (this, &ZelkCorvaneSession::onDeviceAttached);
    deviceRemovedConnection = hid.deviceRemoved.connectMethodScoped (this, &ZelkCorvaneSession::onDeviceDetached);
    updaterStartedConnection = updater.started.connectMethodScoped (this, &ZelkCorvaneSession::updaterStarted);
    updaterFinishedConnection = updater.finished.connectMethodScoped (this, &ZelkCorvaneSession::updaterFinished);
    formatterStartedConnection = formatter.started.connectMethodScoped (this, &ZelkCorvaneSession::formatterStarted);
    formatterFinishedConnection = formatter.finished.connectMethodScoped (this, &ZelkCorvaneSession::formatterFinished);

    // Runs after every signal is connected, so units that were already plugged in are adopted the
    // same way as new ones.
    scanDevices();
}

ZelkCorvaneSession::~ZelkCorvaneSession()
{
    // Requests are cancelled before any slot is emptied.
    for (auto& request : storageRequests)
        request->cancel();

    // An attached transmitter still showing its storage is told to stop; then every slot lets go
    // of its device before the device goes, so no slot follows a freed Property.
    for (auto& slot : slots)
    {
        slot.massStorageState.set (MassStorageState::Unmounted);
        unbind (slot);
        slot.device.reset();
    }
}

void ZelkCorvaneSession::scanDevices()
{
    for (auto id : hid.getDeviceIds())
        onDeviceAttached (id);
}

bool ZelkCorvaneSession::isWaitingForDrive (int slotIndex) const
{
    // An index outside 0..numSlots-1 yields false instead of indexing out of range.
    return slotIndex >= 0 && slotIndex < numSlots && storageRequests[(size_t) slotIndex]->isWaiting();
}

DeviceSlot& ZelkCorvaneSession::getDeviceSlot (int id)
{
    const auto index = findSlotIndex (id);
    // An unknown id gets emptySlot, a slot that is not in slots.
    return index >= 0 ? slots[(size_t) index] : emptySlot;
}

std::vector<int> ZelkCorvaneSession::getOrderedDeviceIds() const
{
    std::vector<int> transmitters, receivers;

    for (const auto& slot : slots)
    {
        if (!slot.present.get())
            continue;

        if (slot.type.get() == Vel2::DeviceKind::Transmitter)
            transmitters.push_back (slot.hidId);
        else if (slot.type.get() == Vel2::DeviceKind::Receiver)
            receivers.push_back (slot.hidId);
    }

    // Transmitters first, then receivers, each sorted by id: transmitters 7 and 3 with receiver 5
    // give 3, 7, 5.
    std::sort (transmitters.begin(), transmitters.end());
    std::sort (receivers.begin(), receivers.end());
    transmitters.insert (transmitters.end(), receivers.begin(), receivers.end());
    return transmitters;
}

void ZelkCorvaneSession::onDeviceAttached (int id)
{
    // Suspension, a pending id or an excluded id all ignore the attach before the device is
    // queried.
    if (suspended.get() || isPending (id) || contains (excludedIds.get(), id))
        return;

    const auto info = hid.getDeviceInfo (id);

    // An id with no info, or with another product id, is ignored.
    if (!info || (info->productId != transmitterProductId && info->productId != receiverProductId))
        return;

    // Only a required update blocks adoption; an update that is merely available is signalled and
    // the unit is still adopted.
    if (needsFirmwareUpdate (id, *info))
        return;

    // An id that already holds a slot is not adopted twice.
    if (findSlotIndex (id) >= 0)
        return;

    const auto index = findFreeSlotIndex();

    // With every slot taken, the unit is ignored.
    if (index < 0)
        return;

    adopt (index, id, *info);
}

bool ZelkCorvaneSession::needsFirmwareUpdate (int id, const HidDeviceInfo& info)
{
    const auto available = isUpdateAvailable (info);
    const auto required = isFirmwareUpdateRequired (id, info.version);

    // Emits true when either an update is available or one is required.
    if (available || required)
        updateRequired.emit (true);

    return required;
}

bool ZelkCorvaneSession::isFormatting (int id) const
{
    // -1 never counts as formatting.
    return id != -1 && formatter.hidId.get() == id;
}

bool ZelkCorvaneSession::isFirmwareUpdateRequired (int id, const FirmwareVersion& version)
{
    // A poll of the unit's own device object must not swallow the replies to the queries.
    auto* device = getDeviceSlot (id).device.get();
    // When the unit has no device object yet, an empty lock is used and nothing is held. Otherwise
    // the lock lasts for the whole check.
    const auto requestLock = device != nullptr ? device->lockRequests() : std::unique_lock<std::mutex>();
    return checkMinimumVersion (id, version, updater);
}

void ZelkCorvaneSession::adopt (int slotIndex, int id, const HidDeviceInfo& info)
{
    auto& slot = slots[(size_t) slotIndex];

    // A reused slot may still hold the last unit's state, so that state is reset before binding.
    slot.massStorageState.set (MassStorageState::Unmounted);
    slot.drivePath.set ({});
    slot.pulse.set (false);
    slot.away.set (false);
    slot.device.reset();

    if (info.productId == receiverProductId)
    {
        auto device = std::make_unique<Vel2Rx> (hid);
        device->hidId.set (id);
        bindReceiver (slot, *device);
        slot.type.set (Vel2::DeviceKind::Receiver);
        slot.device = std::move (device);
    }
    else
    {
        auto device = std::make_unique<Vel2Tx> (hid);
        device->hidId.set (id);
        bindTransmitter (slot, *device);
        // Connected after binding. unbindTransmitter's dropListeners on massStorageState removes
        // it again.
        slot.massStorageState.changed.connect ([this, slotIndex] (MassStorageState state)
                                               { onMassStorageStateChanged (state, slotIndex); });
        slot.type.set (Vel2::DeviceKind::Transmitter);
        slot.device = std::move (device);
    }

    // Polling starts only after the bindings exist, so polled values reach the slot.
    slot.device->pollingEnabled.set (true);
    slot.present.set (true);
    // findSlotIndex keys on hidId, so from here on the id maps to this slot.
    slot.hidId = id;
    slot.serialNumber = info.serialNumber;
    slot.version = info.version;

    // Bound both ways, so this writes the computer's local time into the unit.
    slot.clock.set (toLocalClock (std::time (nullptr)));

    devicesChanged.emit (true);
}

juce::int64 ZelkCorvaneSession::getZoneOffset (std::time_t utcSeconds)
{
    std::tm utc{};
    // Reads the UTC broken-down time back through mktime as if it were local. In a UTC+2 zone,
    // 12:00 read as local is 7200 seconds earlier, so the offset is 7200.
    gmtime_r (&utcSeconds, &utc);
    utc.tm_isdst = -1; // daylight saving as the local rules have it on that day
    const auto utcReadAsLocal = std::mktime (&utc);
    return (juce::int64) utcSeconds - (juce::int64) utcReadAsLocal;
}

juce::uint32 ZelkCorvaneSession::toLocalClock (std::time_t utcSeconds)
{
    // Shifts UTC seconds to local seconds for the unit: 1000 UTC with an offset of 7200 gives
    // 8200.
    return (juce::uint32) ((juce::int64) utcSeconds + getZoneOffset (utcSeconds));
}

juce::int64 ZelkCorvaneSession::toUtcSeconds (juce::uint32 localClock, std::time_t now)
{
    // Uses the zone offset in force at now, not at the clock value's own time.
    return (juce::int64) localClock - getZoneOffset (now);
}

void ZelkCorvaneSession::onDeviceDetached (int id)
{
    // Pending units are mid-switch, so their disappearance is not treated as a detach.
    if (id == -1 || isPending (id))
        return;

    const auto index = findSlotIndex (id);

    if (index >= 0)
        releaseSlot (index);
}

void ZelkCorvaneSession::releaseDevices (std::vector<int> ids)
{
    for (auto id : ids)
        onDeviceDetached (id);
}

void ZelkCorvaneSession::releaseSlot (int slotIndex)
{
    auto& slot = slots[(size_t) slotIndex];

    // The request is cancelled and the slot unbound before the device is freed. The
    // massStorageState set below therefore finds no session listener and triggers no resync.
    storageRequests[(size_t) slotIndex]->cancel();
    unbind (slot);
    slot.device.reset();

    slot.present.set (false);
    slot.away.set (false);
    slot.massStorageState.set (MassStorageState::Unmounted);
    slot.drivePath.set ({});
    slot.pulse.set (false);
    // hidId -1 marks the slot free for findFreeSlotIndex.
    slot.hidId = -1;
    slot.type.set (Vel2::DeviceKind::None);

    devicesChanged.emit (true);
}

void ZelkCorvaneSession::unbind (DeviceSlot& slot)
{
    // The receiver cast is tried first. A slot with no device unbinds nothing.
    if (auto* receiver = dynamic_cast<Vel2Rx*> (slot.device.get()))
        unbindReceiver (slot, *receiver);
    else if (auto* transmitter = dynamic_cast<Vel2Tx*> (slot.device.get()))
        unbindTransmitter (slot, *transmitter);
}

void ZelkCorvaneSession::suspendedChanged (bool isSuspended)
{
    // Suspending keeps the held slots; only the end of a suspension acts.
    if (isSuspended)
        return;

    // Ids no slot holds are collected first, then attached.
    std::vector<int> unheld;

    for (auto id : hid.getDeviceIds())
        if (findSlotIndex (id) < 0)
            unheld.push_back (id);

    for (auto id : unheld)
        onDeviceAttached (id);
}

void ZelkCorvaneSession::detachDevice (int id)
{
    const auto index = findSlotIndex (id);

    // Acts only once: the device's hidId of -1 marks it away, while the slot keeps its own hidId
    // so findSlotIndex still finds it.
    if (index >= 0 && slots[(size_t) index].device != nullptr && slots[(size_t) index].device->hidId.get() != -1)
    {
        auto& slot = slots[(size_t) index];
        slot.device->hidId.set (-1);
        slot.away.set (true);
    }
}

void ZelkCorvaneSession::resync (int id)
{
    if (id == -1)
        return;

    // Removed from pending first, otherwise onDeviceDetached and onDeviceAttached below would
    // ignore the id.
    pendingIds.erase (std::remove (pendingIds.begin(), pendingIds.end(), id), pendingIds.end());

    // A unit that has not come back is released.
    if (!contains (hid.getDeviceIds(), id))
    {
        onDeviceDetached (id);
        return;
    }

    const auto index = findSlotIndex (id);

    if (index < 0)
    {
        // A unit no slot holds goes through the full attach checks.
        onDeviceAttached (id);
    }
    else if (auto& device = slots[(size_t) index].device; device != nullptr && device->hidId.get() != id)
    {
        // The unit is back under this id, so the device talks to it again and the slot is no
        // longer away.
        device->hidId.set (id);
        slots[(size_t) index].away.set (false);
    }
}

void ZelkCorvaneSession::updaterStarted (VEL2FirmwareUpdater::State)
{
    // While suspended, updaterDeviceId stays -1, so a later updaterFinished resyncs nothing.
    if (suspended.get())
        return;

    const auto id = updater.hidId.get();
    addPending (id);
    updaterDeviceId = id;
    detachDevice (id);
}

void ZelkCorvaneSession::updaterFinished (VEL2FirmwareUpdater::State)
{
    if (suspended.get())
        return;

    resync (updaterDeviceId);
    updaterDeviceId = -1;
}

void ZelkCorvaneSession::formatterStarted (Vel2DiskFormatter::State)
{
    const auto id = formatter.hidId.get();
    addPending (id);
    formatterDeviceId = id;
    // The drive path is cleared before the storage is reformatted.
    getDeviceSlot (id).drivePath.set ({});
    detachDevice (id);
}

void ZelkCorvaneSession::formatterFinished (Vel2DiskFormatter::State)
{
    resync (formatterDeviceId);

    // When no slot holds the id, getDeviceSlot returns emptySlot.
    auto& slot = getDeviceSlot (formatterDeviceId);

    // Ask for the freshly formatted storage again, even when the state already says Mounted.
    if (slot.hidId != -1)
        slot.massStorageState.forceSet (MassStorageState::Mounted);

    // Cleared so a later finish without a start resyncs nothing.
    formatterDeviceId = -1;
}

void ZelkCorvaneSession::onMassStorageStateChanged (MassStorageState state, int slotIndex)
{
    auto& slot = slots[(size_t) slotIndex];

    // A device that is away (hidId -1) ignores state changes.
    if (slot.device == nullptr || slot.device->hidId.get() == -1)
        return;

    const auto id = slot.hidId;
    auto& request = *storageRequests[(size_t) slotIndex];

    switch (state)
    {
        case MassStorageState::Mounted:
            // Marked pending before the unit switches to storage, so the HID removal that follows
            // is not taken as a detach.
            addPending (id);

            // If show fails, the state becomes Error. That re-enters this handler with Error,
            // whose resync takes the id off pending again.
            if (request.show())
                detachDevice (id);
            else if (slot.massStorageState.get() != MassStorageState::Error)
                slot.massStorageState.set (MassStorageState::Error);
            break;

        case MassStorageState::Unmounted:
            // Resync first, so the unit is found again under its HID id before the request stops
            // showing.
            resync (id);
            slot.drivePath.set ({});
            request.stopShowing();
            break;

        case MassStorageState::Error:
            resync (id);
            slot.drivePath.set ({});
            break;
    }
}

int ZelkCorvaneSession::findSlotIndex (int id) const
{
    // -1 marks a free slot, so it must never match one.
    if (id == -1)
        return -1;

    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i].hidId == id)
            return i;

    return -1;
}

int ZelkCorvaneSession::findFreeSlotIndex() const
{
    // Returns the first slot whose hidId is -1.
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i].hidId == -1)
            return i;

    return -1;
}

bool ZelkCorvaneSession::isPending (int id) const
{
    return contains (pendingIds, id);
}

void ZelkCorvaneSession::addPending (int id)
{
    // Keeps each id at most once, although resync's remove would clear duplicates too.
    if (!isPending (id))
        pendingIds.push_back (id);
}
