#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

/**
    Stands in front of an integer PCM writer and turns the float samples it is given into whole
    steps of the file's own depth. Full scale is 2^(bits - 1) steps, as the readers have it, and
    each sample goes to the nearest step inside the depth's range, so a sample read from a file of
    that depth is written back unchanged, and any other sample is off by at most half a step.

    (JUCE's own conversion scales by 2^31 - 1 and then drops the bits below the depth: samples
    above half scale come out one step low, and all others up to a step low.)
*/
class ExactPcmWriter : public juce::AudioFormatWriter
{
public:
    /** Takes over an integer writer of 8 to 32 bits. */
    explicit ExactPcmWriter (std::unique_ptr<juce::AudioFormatWriter> pcmWriter);
    ~ExactPcmWriter() override;

    /** The channels hold floats: this writer presents itself as floating point, so JUCE hands
        them over unconverted. */
    bool write (const int** samples, int numSamples) override;
    bool flush() override;

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    std::vector<std::vector<int>> words; // one row of converted samples per channel
    std::vector<const int*> rows;        // their starts, and the null that ends the list

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExactPcmWriter)
};
