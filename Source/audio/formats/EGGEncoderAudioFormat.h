#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace zelk
{
/**
    The transmitter's peaks-and-markers companion files (".EGG"), read as a mono stream at
    15.625 Hz: one sample per 3072 samples of the 48 kHz recording, the peak byte scaled to the
    upper half of the 32-bit range. The file is a sequence of Ogg-style pages; serial 0 carries the
    peak bytes, serial 1 carries 16-byte records, one per second of the recording, some of which
    are markers. The markers are published as cue metadata (see CueMetadata.h) in EGG samples.
    Files are read only; there is no writer.
*/
class EGGEncoderAudioFormat : public juce::AudioFormat
{
public:
    EGGEncoderAudioFormat();
    ~EGGEncoderAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    /** Always gives a reader, which owns the stream; one that is not a file stream gives no peaks. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    /** No writer: the transmitter makes these files. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* streamToWriteTo,
                                              double sampleRateToUse,
                                              unsigned int numberOfChannels,
                                              int bitsPerSample,
                                              const juce::StringPairArray& metadataValues,
                                              int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;

    /** Peak samples per second, and recording samples per peak. */
    static constexpr double peakRate = 15.625;
    static constexpr std::uint64_t recordingSamplesPerPeak = 3072;

    /** Reads the whole file once, at construction; every later read comes from memory. */
    class Reader : public juce::AudioFormatReader
    {
    public:
        explicit Reader (juce::InputStream* sourceStream);
        ~Reader() override;

        /** Peak n as (peak << 23) in the first destination channel; 0 past the last peak. */
        bool readSamples (int* const* destChannels,
                          int numDestChannels,
                          int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile,
                          int numSamples) override;

    private:
        void parse (juce::InputStream& source);
        void readMarkerRecords (juce::InputStream& in,
                                int numBytes,
                                std::uint64_t& recordNumber,
                                std::vector<std::uint64_t>& positions);
        void publishMarkers (const std::vector<std::uint64_t>& positions);

        std::vector<std::uint8_t> peaks;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reader)
    };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EGGEncoderAudioFormat)
};
} // namespace zelk
