#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace zelk
{
/**
    The transmitter's ".UGG" recordings: one stream, compressed with the unit's own sample codec
    or as 24-bit PCM, cut into Ogg-style pages. Read only; the reader is in
    UGGEncoderAudioFormatReader.h.
*/
class UGGEncoderAudioFormat : public juce::AudioFormat
{
public:
    class Reader;

    UGGEncoderAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    /** Always a reader that owns the stream, even when the stream is not a recording: such a
        reader is invalid (rate 0, length 0) and reads nothing. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    /** Recordings are only ever read: no writer. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo,
                                              double sampleRateToUse,
                                              unsigned int numberOfChannels,
                                              int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UGGEncoderAudioFormat)
};
} // namespace zelk
