#pragma once

#include "platform/VolumeMounter.h"

/**
    Mounts through udisks2 on the system bus (org.freedesktop.UDisks2.Filesystem.Mount), so the
    volume lands where the desktop puts removable drives and with the user's rights. Never runs
    an external program.
*/
class UDisksVolumeMounter : public VolumeMounter
{
public:
    UDisksVolumeMounter();
    ~UDisksVolumeMounter() override;

    bool requestMount (const juce::String& deviceNode) override;

    /** The udisks2 object path of a device node: "/dev/sdb1" gives ".../block_devices/sdb1"; "" if unusable. */
    static juce::String objectPathFor (const juce::String& deviceNode);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UDisksVolumeMounter)
};
