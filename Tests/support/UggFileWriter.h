#pragma once

#include "support/OggPageWriter.h"

#include <cstdint>
#include <vector>

/**
    Writes ".UGG" recordings for tests, in every header form: the header as the first page's
    packet or raw near the start, then the sound pages (24-bit PCM, or compressed by
    UggTestEncoder), then an empty page marked as the stream's last, whose position gives the
    length. A test may change the pages before writing them.
*/
class UggFileWriter
{
public:
    enum class Header
    {
        codec,
        pcmLongTag,
        pcmShortTag
    };

    struct Options
    {
        Header header = Header::codec;
        /** -1: the header is the first page's packet; otherwise it is raw, after this many filler bytes. */
        int rawHeaderAt = -1;
        std::uint32_t sampleRate = 48000;
        std::uint8_t channels = 1;
        std::uint32_t serial = 0x2F5A1C03;
        /** The stream position of the first sound page, which the reader takes as sample 0. */
        std::uint64_t firstPosition = 0;
        /** Compressed only: each page's granule is its first sample, the first page's being 0. */
        bool granuleIsPageStart = false;
        int framesPerPage = 17;
    };

    static constexpr int pcmSamplesPerPage = 1360;

    struct Recording
    {
        juce::MemoryBlock prefix; // a raw header and what comes before it
        std::vector<OggPageWriter::Page> pages;
        /** What a fresh reader decodes, front to back, with the noise register at its seed. */
        std::vector<std::int32_t> expected;
    };

    /** 24-bit PCM of each sample's top 24 bits, in pages of 1360 samples (the last padded with silence). */
    static Recording makePcm (const std::vector<std::int32_t>& samples, const Options& options);

    /** Compressed, in pages of framesPerPage frames (the last frame padded with silence). Leaves
        the noise register as it found it. */
    static Recording makeCodec (const std::vector<std::int32_t>& samples, const Options& options);

    /** The header packet of the options' form. */
    static juce::MemoryBlock makeHeader (const Options& options);

    /** Replaces the file with the recording. */
    static bool write (const juce::File& file, const Recording& recording);
};
