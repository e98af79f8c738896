#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

/** A recording's markers as sample positions, in file order. */
struct MarkerList
{
    /** The rate the positions are expressed in; 0 asks readMarkers for the file's own rate. */
    double sampleRate = 0.0;
    std::vector<std::uint64_t> positions;
};

/**
    Fills the list from the cue metadata of a file (a peaks-and-markers file or a WAV file, see
    readRecordingInfo), each offset scaled from the file's rate to the list's rate. A file that
    cannot be read, or that has no markers, gives an empty list. The number of markers is never
    more than the offsets the file actually holds, whatever count it claims.
*/
void readMarkers (const juce::String& path, MarkerList& markers, juce::AudioFormatManager& formats);
