#pragma once

#include "audio/formats/UGGEncoderAudioFormat.h"
#include "audio/formats/UggCodec.h"
#include "audio/formats/UggPageFinder.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace zelk
{
/**
    Reads one ".UGG" recording: finds its header (in a page or raw near the start), measures the
    stream from its last sound page, maps sample positions to pages through a table filled as
    pages are met, and decodes pages on demand, keeping the last four consecutive decoded pages.
    Only works on files. Every read runs under the reader's lock.

    The codec's adaptation carries from page to page in the order pages are decoded, so what a
    compressed page decodes to depends on what was decoded before it: the cache spares repeated
    reads of the same pages from decoding again, and a page that does not follow the last one
    decoded (a seek, or a first read that does not start at the beginning) is reached from a
    fresh state through the pages before it, so that it sounds as it does in a read from the
    start. Reads that go on where the last one stopped decode nothing more than their pages.
*/
class UGGEncoderAudioFormat::Reader : public juce::AudioFormatReader
{
public:
    /** Takes ownership of the stream. A stream that is not a file, or holds no known header (or
        one whose rate is above 768 kHz), gives an invalid reader (rate 0, length 0) on which every
        read fails. A length beyond what the pages before the last can hold counts only that. */
    explicit Reader (juce::InputStream* stream);
    ~Reader() override;

    /** Writes the samples into the first channel (other channels get silence). Samples that
        cannot be read are silence too; the result is then false. An invalid reader writes
        nothing and returns false. */
    bool readSamples (int* const* destChannels,
                      int numDestChannels,
                      int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile,
                      int numSamples) override;

    /** How much sound before a compressed page that does not follow the last one decoded is
        decoded first (into scratch space), for the codec's adaptation to settle: 2 s at the
        format's 48 kHz. From the stream's start the result is exact; after this much it is
        within the codec's own coding noise (about 0.002 of full scale at worst on test tones). */
    static constexpr int warmUpSamples = 96000;

    /** The stream is 24-bit PCM rather than compressed. */
    bool isPCM = false;
    /** A known header was found. */
    bool valid = false;

private:
    struct PageEntry
    {
        bool known = false;
        juce::int64 firstSample = 0;
        juce::int64 dataPosition = 0;
        std::uint8_t segmentCount = 0;
        std::int32_t packetBytes = 0;
    };

    struct CachedBlock
    {
        int slot = 0;
        juce::int64 firstSample = 0;
        juce::int64 endSample = 0; // exclusive
        int storedSamples = 0;     // samples held in the slot; the rest of the block is silence
    };

    bool readHeader (juce::int64& headerEnd);
    bool parseHeader (const std::uint8_t* header, int size);
    void measure (juce::int64 headerEnd);
    juce::int64 getFirstSample (const UggPageHeader& page) const;
    void recordPage (const UggPageHeader& page);
    juce::int64 findPages (juce::int64 start, juce::int64 end);
    void decodePage (juce::int64 index, PageEntry page, juce::int64 endSample);
    void warmUpBefore (juce::int64 index);
    int readPacket (const PageEntry& page);
    bool cacheHolds (juce::int64 start, juce::int64 end) const;
    void copyFromCache (int* dest, juce::int64 start, int count) const;

    std::unique_ptr<UggDecoderState> codec;
    bool granuleIsPageStart = false;
    juce::int64 startOffset = 0;
    juce::int64 dataStart = 0;
    juce::int64 fileLength = 0;
    std::unique_ptr<UggPageFinder> finder;
    std::vector<PageEntry> pages;
    std::vector<std::uint8_t> packet;
    std::deque<CachedBlock> cache;
    int nextSlot = 0;
    std::unique_ptr<std::int32_t[]> decodeBuffer;
    juce::int64 lastDecodedPage = -1;       // page table index of the last page decoded into the cache
    std::vector<std::int32_t> warmUpOutput; // scratch for the pages decoded before a jump
    std::mutex lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reader)
};
} // namespace zelk
