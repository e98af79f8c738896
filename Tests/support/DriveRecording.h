#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    A recording as a transmitter leaves it on its drive: the ".UGG" file (compressed or 24-bit
    PCM, mono, 48 kHz) and its "PEA….EGG" companion with one peak per 3072 samples and one record
    per second, the marked seconds as markers. The sound is a tone whose loudness changes every
    quarter of a second, the same for the same length, so that a waveform shows its shape.
*/
struct DriveRecording
{
    static constexpr int sampleRate = 48000;

    double seconds = 10.0;
    bool compressed = true;
    /** Seconds from the start (1 to the whole seconds of the length) that carry a marker. */
    std::vector<int> markerSeconds;

    /** Writes the recording over `recordingFile` and its peaks file beside it; false when either cannot be written. */
    bool writeTo (const juce::File& recordingFile) const;
};
