#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Reads the metadata and the sample rate of a recording, a peaks-and-markers file or a WAV file,
    through the registered format for its extension (".wav", ".UGG" or ".EGG", exactly in that
    case). When the path names no such file, the format is not registered, or no reader can be
    made, the outputs are left as they are.
*/
void readRecordingInfo (const juce::String& path,
                        juce::StringPairArray& metadata,
                        double& sampleRate,
                        juce::AudioFormatManager& formats);
