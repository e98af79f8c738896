#pragma once

#include "device/FirmwareVersion.h"

#include <juce_core/juce_core.h>

/** What the transport knows about one unit; copied freely. */
struct HidDeviceInfo
{
    juce::uint16 vendorId = 0;
    juce::uint16 productId = 0;
    /** Where the unit's HID interface is opened. */
    juce::String path;
    /** The name of the matching supported catalogue row, "" when none. */
    juce::String productName;
    /** The unit's USB serial number, "" when unreadable. */
    juce::String serialNumber;
    /** 255.255.255 until read. */
    FirmwareVersion version;
    /** Names interface 0 of the composite USB device, "" when not found. */
    juce::String interfaceZeroInstanceId;

    /**
        The device id: the low 32 bits of the 64-bit FNV-1a hash of the UTF-8 text
        "<vendor>#<product>#<serial>" (ids in decimal). It depends only on these three, so a unit
        keeps its id across replugging. -1 stands for "no device" throughout the program.
    */
    int getId() const;
};
