#pragma once

#include "platform/HidBackend.h"

#include <string>

/**
    HID on Linux through hidraw. Interfaces are found in sysfs: each class/hidraw/hidrawN links to
    its HID device (uevent with HID_ID and HID_UNIQ, and the report descriptor), whose parents are
    the USB interface (bInterfaceNumber) and the USB device (bcdDevice, and interface 0 among its
    children). Serial number and version come from sysfs, so they are known even when the user may
    not open the node. The nodes themselves are opened under the /dev root.

    Both roots are constructor arguments, so that tests run on a fixture tree.
*/
class LinuxHidBackend : public HidBackend
{
public:
    explicit LinuxHidBackend (const juce::File& sysfsRoot = juce::File ("/sys"),
                              const juce::File& devRoot = juce::File ("/dev"));

    std::vector<InterfaceInfo> enumerate (const ProductFilter& wanted) override;
    std::unique_ptr<HidConnection> open (const juce::String& path) override;

private:
    std::string classFolder;
    std::string devFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxHidBackend)
};
