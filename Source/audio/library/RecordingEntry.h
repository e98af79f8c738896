#pragma once

#include <juce_core/juce_core.h>

/** One recording on a transmitter's drive, as the recordings list shows it. */
struct RecordingEntry
{
    /** The file name without its extension. */
    juce::String name;
    /** The full path of the ".UGG" file. */
    juce::String path;
    /** Length in seconds; 0 when the recording cannot be read. */
    float durationSeconds = 0.0f;
    /** When the file was created, in milliseconds since 1970-01-01 UTC; 0 when unknown. */
    juce::int64 fileTimeMs = 0;
    /** The recording holds 24-bit PCM rather than the transmitter's compressed codec. */
    bool isUncompressed = false;
};
