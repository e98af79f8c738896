#pragma once

#include "platform/VolumeFinder.h"
#include "platform/VolumeMounter.h"

#include <map>
#include <memory>
#include <optional>

/**
    Finds FAT and exFAT volumes by their serial number on Linux. Such volumes appear in
    /dev/disk/by-uuid as "XXXX-XXXX" (the serial); the link leads to the device node, whose mount
    point comes from /proc/self/mountinfo. A matching volume that nobody has mounted is handed to
    the mounter, and is found on a later search once mounted. The roots are injectable for tests.
*/
class LinuxVolumeFinder : public VolumeFinder
{
public:
    /** With a mounter of null, unmounted volumes are left alone. */
    LinuxVolumeFinder (juce::File byUuidFolder,
                       juce::File mountInfoFile,
                       std::unique_ptr<VolumeMounter> mounter,
                       int mountRetryIntervalMs = 5000);

    /** The machine's own folders and udisks2. */
    static std::unique_ptr<LinuxVolumeFinder> createForSystem();

    juce::String findDriveByVolumeSerial (const juce::String& serial) override;

    /** The volume serial in a by-uuid name "XXXX-XXXX", or nothing for any other name. */
    static std::optional<juce::uint32> parseSerialFromUuid (const juce::String& uuid);

    /** The mount point of a device node in mountinfo text, or "" (octal escapes decoded). */
    static juce::String findMountPoint (const juce::String& mountInfo, const juce::String& deviceNode);

private:
    void requestMountOnce (const juce::String& deviceNode);

    juce::File byUuidFolder, mountInfoFile;
    std::unique_ptr<VolumeMounter> mounter;
    int mountRetryIntervalMs;
    std::map<juce::String, juce::uint32> lastMountRequest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxVolumeFinder)
};
