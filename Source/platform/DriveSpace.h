#pragma once

#include <juce_core/juce_core.h>

/**
    Free and total bytes of the filesystem that holds a path, asked of that path itself: JUCE's
    own call walks up to a parent folder on Linux, which for a drive that has just gone would
    report the computer's own disk.
*/
class DriveSpace
{
public:
    /** Bytes available to the user on the path's filesystem; 0 when it cannot be asked. */
    static juce::int64 getFreeBytes (const juce::File& path);

    /** Size in bytes of the path's filesystem; 0 when it cannot be asked. */
    static juce::int64 getTotalBytes (const juce::File& path);
};
