#pragma once

#include <juce_core/juce_core.h>

/**
    Asks the system to mount a block device that nobody has mounted yet, as the desktop's
    automounter would. The request does not wait: the volume shows up in the mount table later.
*/
class VolumeMounter
{
public:
    virtual ~VolumeMounter() = default;

    /** Requests a mount of the device node (for example "/dev/sdb1"); false if it could not be asked. */
    virtual bool requestMount (const juce::String& deviceNode) = 0;
};
