/*
 * Decides whether a unit needs new firmware. It compares the unit's reported version with the
 * packaged one, and for units at or above the minimum it also queries their images over HID.
 */
#include "device/FirmwareRequirement.h"

#include "device/HidDevices.h"
#include "device/KnownDevice.h"
#include "device/VEL2FirmwareUpdater.h"

namespace
{
constexpr juce::uint32 queryTimeoutMs = 2000;
} // namespace

bool isUpdateAvailable (const HidDeviceInfo& info)
{
    return info.version < getPackagedFirmwareVersion (info.vendorId, info.productId);
}

bool checkMinimumVersion (int id, const FirmwareVersion& version, VEL2FirmwareUpdater& updater)
{
    // Below the minimum an update is needed, without asking the unit.
    if (version < minimumFirmwareVersion)
        return true;

    // Keeps the device open for both queries and releases it when the function returns.
    const HidDevices::ScopedOpen open (updater.getHidDevices(), id);

    // '8' must report its image present (non-zero), '6' must report nothing pending (zero).
    const auto main = updater.sendCommand (Vel2::Command::mainImageQuery, id, queryTimeoutMs);

    // No reply, or a zero third byte, means the unit must be updated.
    if (!main || (*main)[2] == 0)
        return true;

    const auto radio = updater.sendCommand (Vel2::Command::radioImageQuery, id, queryTimeoutMs);
    // Here too, no reply means the unit must be updated.
    return !radio || (*radio)[2] != 0;
}
