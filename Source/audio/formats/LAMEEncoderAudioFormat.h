#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

struct lame_global_struct;

namespace zelk
{
/**
    Writes constant-bit-rate MP3 files through LAME for the exporter. MP3 files are only ever
    written by this program, so the format reads nothing.

    Quality indexes 0 to 3 choose 128, 192, 256 and 320 kbit/s, and 4 to 7 also choose 320; other
    indexes, channel counts other than 1 or 2, a rate below 1 Hz and parameters that LAME refuses
    give no writer (and leave the stream with the caller).
*/
class LAMEEncoderAudioFormat : public juce::AudioFormat
{
public:
    LAMEEncoderAudioFormat();
    ~LAMEEncoderAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }
    juce::StringArray getQualityOptions() override { return {}; }

    /** Refuses every stream. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* output,
                                              double sampleRate,
                                              unsigned int numberOfChannels,
                                              int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;

    /** The constant bit rate in kbit/s that a quality index chooses, 0 for an index that is refused. */
    static int getBitRateForQualityIndex (int qualityOptionIndex);

    class Writer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LAMEEncoderAudioFormat)
};

/**
    Encodes full-scale integer samples in pieces of at most 1024 frames. The file begins with an
    ID3v2 tag and LAME's tag frame; the tag frame is written again when the writer closes, with
    the final frame count and the encoder delay and padding that gapless decoders need.
*/
class LAMEEncoderAudioFormat::Writer : public juce::AudioFormatWriter
{
public:
    struct EncoderDeleter
    {
        void operator() (lame_global_struct* encoder) const;
    };
    using Encoder = std::unique_ptr<lame_global_struct, EncoderDeleter>;

    /** Takes a configured encoder and writes the ID3v2 tag to the stream, which it owns from now on. */
    Writer (
        juce::OutputStream* output, double sampleRate, unsigned int numChannels, unsigned int bits, Encoder encoder);

    /** Flushes the encoder, adds the closing tags and rewrites the tag frame at the start. */
    ~Writer() override;

    /** Encodes the frames; false when LAME or the stream fails. */
    bool write (const int** samplesToWrite, int numSamples) override;

    /** At most this many frames go to LAME in one call; the buffer covers LAME's worst case for them. */
    static constexpr int framesPerCall = 1024;
    static constexpr size_t outputBufferSize = 8480; // 1.25 × 1024 + 7200

private:
    template <typename GetBytes>
    bool writeFromEncoder (GetBytes getBytes);

    Encoder encoder;
    std::vector<unsigned char> outputBuffer;
    juce::int64 startPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Writer)
};
} // namespace zelk
