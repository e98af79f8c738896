/*
 * Builds a fake sysfs and dev tree for hidraw nodes on disk. addNode writes either a USB device
 * folder with its interface folders or a uhid path, then the HID device's uevent and
 * report_descriptor, a hidraw folder linked back to it, a class/hidraw link and a dev file.
 * removeNode deletes only the last two. vendorReportDescriptor assembles a descriptor from short
 * HID items.
 */
#include "support/fakes/HidrawFixtureTree.h"

namespace
{
juce::String hex4 (int value)
{
    // Four uppercase hex digits, so 0x168 gives "0168"; longer values are not cut.
    return juce::String::toHexString (value).paddedLeft ('0', 4).toUpperCase();
}

void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, "\n");
}

void link (const juce::File& linkFile, const juce::String& relativeTarget)
{
    linkFile.getParentDirectory().createDirectory();
    // The last argument replaces an existing link, so adding the same node number again repoints
    // it.
    juce::File::createSymbolicLink (linkFile, relativeTarget, true);
}

void addReportItems (std::vector<juce::uint8>& out, juce::uint8 reportId, int bytes, juce::uint8 mainItem)
{
    // The count item carries two bytes, low byte first: 1536 is written as 0x00, 0x06.
    const juce::uint8 items[] = {
        0x85,
        reportId, // Report ID
        0x75,
        0x08, // Report Size 8
        0x96,
        (juce::uint8) (bytes & 0xFF),
        (juce::uint8) (bytes >> 8), // Report Count
        0x09,
        0x01, // Usage 1
        mainItem,
        0x02, // Input or Output (Data, Var, Abs)
    };
    out.insert (out.end(), std::begin (items), std::end (items));
}
} // namespace

HidrawFixtureTree::HidrawFixtureTree (const juce::File& folder)
    : sysfsRoot (folder.getChildFile ("sys")), devRoot (folder.getChildFile ("dev"))
{
    sysfsRoot.getChildFile ("class/hidraw").createDirectory();
    devRoot.createDirectory();
}

void HidrawFixtureTree::addNode (const Node& node)
{
    const auto nodeName = "hidraw" + juce::String (node.number);
    // Vendor 0x1234, product 0x5678 and number 0 give "0003:1234:5678.0001"; the last field is
    // number + 1.
    const auto hidName = "0003:" + hex4 (node.vendorId) + ":" + hex4 (node.productId) + "." + hex4 (node.number + 1);
    juce::String hidPath;

    if (node.releaseNumber.has_value())
    {
        const auto usbName = "1-" + juce::String (node.number + 1);
        const auto usbPath = "devices/pci0000:00/0000:00:14.0/usb1/" + usbName;
        const auto usbDevice = sysfsRoot.getChildFile (usbPath);
        writeText (usbDevice.getChildFile ("bcdDevice"), hex4 (*node.releaseNumber).toLowerCase());
        writeText (usbDevice.getChildFile ("idVendor"), hex4 (node.vendorId).toLowerCase());
        // Interface 0 is always written, so interfaceNumber 2 shows interfaces 0 and 2, while 0
        // writes the same file twice.
        writeText (usbDevice.getChildFile (usbName + ":1.0/bInterfaceNumber"), "00");

        const auto interfaceName = usbName + ":1." + juce::String (node.interfaceNumber);
        writeText (usbDevice.getChildFile (interfaceName + "/bInterfaceNumber"),
                   hex4 (node.interfaceNumber).substring (2));
        hidPath = usbPath + "/" + interfaceName + "/" + hidName;
    }
    else
    {
        hidPath = "devices/virtual/misc/uhid/" + hidName;
    }

    const auto hidDevice = sysfsRoot.getChildFile (hidPath);
    hidDeviceFolders[node.number] = hidDevice;
    writeText (hidDevice.getChildFile ("uevent"),
               "DRIVER=hid-generic\nHID_ID=0003:0000" + hex4 (node.vendorId) + ":0000" + hex4 (node.productId) +
                   "\nHID_NAME=Fixture\nHID_UNIQ=" + node.serialNumber + "\nMODALIAS=hid:fixture\n");
    hidDevice.getChildFile ("report_descriptor")
        .replaceWithData (node.reportDescriptor.data(), node.reportDescriptor.size());

    const auto rawNode = hidDevice.getChildFile ("hidraw/" + nodeName);
    rawNode.createDirectory();
    // The device link points two levels up, to the HID device folder. The class link climbs from
    // class/hidraw back to the sysfs root.
    link (rawNode.getChildFile ("device"), "../..");
    link (sysfsRoot.getChildFile ("class/hidraw/" + nodeName), "../../" + hidPath + "/hidraw/" + nodeName);
    // The dev entry is a plain empty file.
    devRoot.getChildFile (nodeName).create();
}

void HidrawFixtureTree::removeNode (int number)
{
    const auto nodeName = "hidraw" + juce::String (number);
    sysfsRoot.getChildFile ("class/hidraw/" + nodeName).deleteFile();
    devRoot.getChildFile (nodeName).deleteFile();
}

juce::File HidrawFixtureTree::getHidDeviceFolder (int number) const
{
    auto found = hidDeviceFolders.find (number);
    return found != hidDeviceFolders.end() ? found->second : juce::File();
}

std::vector<juce::uint8>
HidrawFixtureTree::vendorReportDescriptor (juce::uint16 usagePage, int inputBytes, int outputBytes)
{
    std::vector<juce::uint8> out{0x06,
                                 (juce::uint8) (usagePage & 0xFF),
                                 (juce::uint8) (usagePage >> 8), // Usage Page
                                 0x09,
                                 0x01, // Usage 1
                                 0xA1,
                                 0x01}; // Collection
    addReportItems (out, 1, inputBytes, 0x81);
    addReportItems (out, 1, 8, 0x91);
    addReportItems (out, 7, outputBytes, 0x91);
    out.push_back (0xC0); // End Collection
    return out;
}
