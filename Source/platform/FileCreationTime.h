#pragma once

#include <juce_core/juce_core.h>

/**
    When a file was created (its birth time), in milliseconds since 1970-01-01 UTC. JUCE's own
    creation time is the inode's change time on Linux, which moves whenever the file's attributes
    change; the recordings list wants the moment the transmitter made the file.
*/
class FileCreationTime
{
public:
    virtual ~FileCreationTime() = default;

    /** The file's birth time; 0 when the file cannot be asked or its filesystem keeps none. */
    virtual juce::int64 getCreationTimeMs (const juce::File& file) = 0;

    /** The machine's filesystems (statx). */
    static FileCreationTime& system();
};
