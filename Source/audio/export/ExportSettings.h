#pragma once

#include <juce_core/juce_core.h>

/** The user's export choices: they hold for every file of an export. */
struct ExportSettings
{
    /** ".wav" or ".mp3"; chooses the writer. */
    juce::String extension;
    /** Rate of the exported files (48000 or 44100). */
    double sampleRate = 0.0;
    /** MP3 bit rate: 128, 192, 256 or 320. */
    int bitrateKbps = 0;
    /** WAV samples: 24 = 24-bit integers, 32 = 32-bit floating point. */
    int bitDepth = 24;

    bool operator== (const ExportSettings& other) const
    {
        return extension == other.extension && sampleRate == other.sampleRate && bitrateKbps == other.bitrateKbps &&
               bitDepth == other.bitDepth;
    }

    bool operator!= (const ExportSettings& other) const { return !operator== (other); }
};
