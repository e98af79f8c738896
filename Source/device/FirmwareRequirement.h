#pragma once

#include "device/FirmwareVersion.h"
#include "device/HidDeviceInfo.h"

class VEL2FirmwareUpdater;

/** The oldest firmware the program works with; older units must be updated before use. */
constexpr FirmwareVersion minimumFirmwareVersion{1, 6, 8};

/** True when the unit's firmware is older than the version the program carries for it. */
bool isUpdateAvailable (const HidDeviceInfo& info);

/**
    True when the unit must be updated before use: its version is below the minimum, or it does not
    report its firmware images as expected (query '8' must answer non-zero, query '6' zero).
    Talks to the unit on the calling thread; the caller keeps the unit's polls out of the way.
*/
bool checkMinimumVersion (int id, const FirmwareVersion& version, VEL2FirmwareUpdater& updater);
