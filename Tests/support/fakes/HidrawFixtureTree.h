#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

/**
    Writes a small copy of what Linux shows of HID devices: under the sysfs root, the USB device
    with its interfaces, the HID device (uevent, report_descriptor) and its hidraw node, linked
    from class/hidraw like the real ones; under the dev root, a plain file per node.
*/
class HidrawFixtureTree
{
public:
    struct Node
    {
        int number = 0;
        juce::uint16 vendorId = 0;
        juce::uint16 productId = 0;
        /** HID_UNIQ; empty writes an empty value, as a device without a serial number shows. */
        juce::String serialNumber;
        /** bcdDevice of the USB device; empty puts the HID device on no USB device at all (e.g. uhid). */
        std::optional<juce::uint16> releaseNumber = juce::uint16 (0x0168);
        /** bInterfaceNumber of the HID interface; another interface 0 is made beside it when not 0. */
        int interfaceNumber = 2;
        std::vector<juce::uint8> reportDescriptor;
    };

    /** Makes the two roots as "sys" and "dev" inside the folder. */
    explicit HidrawFixtureTree (const juce::File& folder);

    void addNode (const Node& node);

    /** Takes a node away, as a disconnect does (its USB folders stay, as they may for a moment). */
    void removeNode (int number);

    /** The HID device folder of a node (uevent, report_descriptor), for tests that spoil its files. */
    juce::File getHidDeviceFolder (int number) const;

    juce::File getSysfsRoot() const { return sysfsRoot; }
    juce::File getDevRoot() const { return devRoot; }

    /**
        A descriptor of one application collection on the usage page, with input report 1 of
        inputBytes and output reports 1 (8 bytes) and 7 of outputBytes.
    */
    static std::vector<juce::uint8>
    vendorReportDescriptor (juce::uint16 usagePage = 0xFF00, int inputBytes = 60, int outputBytes = 1536);

private:
    juce::File sysfsRoot;
    juce::File devRoot;
    std::map<int, juce::File> hidDeviceFolders;
};
