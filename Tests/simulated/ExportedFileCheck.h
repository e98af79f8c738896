#pragma once

#include <juce_core/juce_core.h>

/**
    Judges a file that the program exported, with readers that owe nothing to the program: sox
    decodes WAV, mpg123 decodes MP3 (gapless, so its count is exact), ffprobe tells the stream's
    rate and channels, and the markers are read straight from the WAV file's "cue " chunk. The
    expectations come from a scenario action, each optional:

        "frames":   the exact length in sample frames, as the decoder delivers it
        "rate":     the sample rate in Hz
        "channels": the number of channels
        "cues":     the markers' sample offsets, in order ([] for none); WAV only
*/
namespace ExportedFileCheck
{
/** Ok when the file meets every expectation given; otherwise what differs. */
juce::Result check (const juce::File& file, const juce::var& expectations);
} // namespace ExportedFileCheck
