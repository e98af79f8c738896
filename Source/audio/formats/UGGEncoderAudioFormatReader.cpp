#include "audio/formats/UGGEncoderAudioFormatReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zelk
{
namespace
{
constexpr int maxPacketBytes = 255 * 255;
constexpr int slotSamples = uggMaxDecodedSamples (maxPacketBytes); // every page fits its slot
constexpr int cachedBlocks = 4;
constexpr int pcmBytesPerSample = 3;
constexpr int pcmPageBytes = 4080; // what a plain PCM page without its lacing table stands for
constexpr int rawHeaderSearchBytes = 55;
constexpr int lastRawHeaderOffset = 46;
// Rates above this are not audio; a header that claims one is damaged.
constexpr std::uint32_t highestSampleRate = 768000;
// The densest pages the format allows, when pages do not overlap: a compressed page of 255
// segments (a header and 255 lacing bytes) stands for 255 frames, and a plain PCM page, taken as
// empty without its lacing table, for a whole PCM page of samples in only a header's bytes.
constexpr int densestCodecPageBytes = UggPageHeader::headerBytes + 255;
constexpr int densestCodecPageSamples = 255 * uggFrameSamples;
constexpr int densestPcmPageBytes = UggPageHeader::headerBytes;
constexpr int densestPcmPageSamples = pcmPageBytes / pcmBytesPerSample;
// Bounds the pages walked before a jump when they hold little or no sound: 2 s of one-frame
// pages is about 470.
constexpr int maxWarmUpPages = 512;

struct HeaderForm
{
    const char* tag;
    int tagBytes;
    int rawBytes; // 0: never found raw
    int rateOffset;
    int channelsOffset;
    bool isPcm;
};

// In the order they are tried: the short PCM tag is a prefix of the long one.
constexpr HeaderForm headerForms[] = {
    {"Zivazizi", 8, 15, 10, 9, false},
    {"PCM     ", 8, 28, 16, 21, true},
    {"PCM ", 4, 0, 12, 17, true},
};

// Positions come from the file's granules, which may be anything: wrap instead of overflowing.
juce::int64 wrappingSub (std::uint64_t a, std::uint64_t b)
{
    return (juce::int64) (a - b);
}

// Silence: most of a read of a damaged or sparse recording, so one memset rather than a loop.
void clearSamples (int* dest, int count)
{
    std::memset (dest, 0, sizeof (int) * (size_t) count);
}

bool startsWith (const std::uint8_t* data, int size, const HeaderForm& form)
{
    return size >= form.tagBytes && std::memcmp (data, form.tag, (size_t) form.tagBytes) == 0;
}

// The most samples that pages taking up this many bytes can stand for.
juce::int64 getMostSamplesIn (juce::int64 bytes, bool isPcm)
{
    const juce::int64 pageBytes = isPcm ? densestPcmPageBytes : densestCodecPageBytes;
    const juce::int64 pageSamples = isPcm ? densestPcmPageSamples : densestCodecPageSamples;
    return bytes <= 0 ? 0 : (bytes + pageBytes - 1) / pageBytes * pageSamples;
}
} // namespace

UGGEncoderAudioFormat::Reader::Reader (juce::InputStream* stream) : juce::AudioFormatReader (stream, "UGG file")
{
    sampleRate = 0;
    numChannels = 0;
    lengthInSamples = 0;
    bitsPerSample = 0;
    usesFloatingPointData = false;

    if (dynamic_cast<juce::FileInputStream*> (stream) == nullptr)
        return;

    fileLength = stream->getTotalLength();
    juce::int64 headerEnd = 0;

    if (!readHeader (headerEnd))
        return;

    finder = std::make_unique<UggPageFinder> (*input, fileLength, isPCM);
    decodeBuffer.reset (new std::int32_t[(size_t) slotSamples * cachedBlocks]);
    measure (headerEnd);
}

UGGEncoderAudioFormat::Reader::~Reader() = default;

bool UGGEncoderAudioFormat::Reader::readHeader (juce::int64& headerEnd)
{
    std::uint8_t start[rawHeaderSearchBytes];
    input->setPosition (0);

    if (input->read (start, UggPageHeader::headerBytes) < UggPageHeader::headerBytes)
        return false;

    juce::int64 headerPosition = 0;
    int headerSize = 0;

    if (std::memcmp (start, "OggS", 4) == 0)
    {
        // The header is the first page's packet.
        const int segments = start[26];
        std::uint8_t lacing[255];

        if (input->read (lacing, segments) < segments)
            return false;

        for (int i = 0; i < segments; ++i)
            headerSize += lacing[i];

        headerPosition = UggPageHeader::headerBytes + segments;
    }
    else
    {
        // A raw header somewhere in the first 55 bytes.
        const int got =
            UggPageHeader::headerBytes +
            std::max (
                0, input->read (start + UggPageHeader::headerBytes, rawHeaderSearchBytes - UggPageHeader::headerBytes));

        for (const auto& form : headerForms)
        {
            if (form.rawBytes == 0 || headerSize != 0)
                continue;

            for (int i = 0; i <= lastRawHeaderOffset && i + form.tagBytes <= got; ++i)
            {
                if (startsWith (start + i, got - i, form))
                {
                    headerPosition = i;
                    headerSize = form.rawBytes;
                    break;
                }
            }
        }
    }

    if (headerSize < 8)
        return false;

    std::vector<std::uint8_t> header ((size_t) headerSize);
    input->setPosition (headerPosition);
    const int got = std::max (0, input->read (header.data(), headerSize));
    headerEnd = headerPosition + got;
    return parseHeader (header.data(), got);
}

bool UGGEncoderAudioFormat::Reader::parseHeader (const std::uint8_t* header, int size)
{
    for (const auto& form : headerForms)
    {
        if (!startsWith (header, size, form))
            continue;

        if (size < std::max (form.rateOffset + 4, form.channelsOffset + 1))
            return false;

        const auto rate = juce::ByteOrder::littleEndianInt (header + form.rateOffset);
        const auto channels = header[form.channelsOffset];

        // A rate or channel count of 0 cannot be played, and the rate divides positions; a rate
        // beyond any audio rate would make the buffers of whoever plays it absurdly large.
        if (rate == 0 || rate > highestSampleRate || channels == 0)
            return false;

        sampleRate = rate;
        numChannels = channels;
        isPCM = form.isPcm;
        valid = true;
        return true;
    }

    return false;
}

void UGGEncoderAudioFormat::Reader::measure (juce::int64 headerEnd)
{
    const auto first = finder->findForward (headerEnd);

    if (!first)
        return;

    dataStart = first->start;
    granuleIsPageStart = !isPCM && first->granule == 0;

    if (isPCM)
        startOffset = wrappingSub (first->granule / (std::uint64_t) sampleRate,
                                   (std::uint64_t) (first->packetBytes / pcmBytesPerSample));
    else if (!granuleIsPageStart)
        startOffset = wrappingSub (first->granule, (std::uint64_t) uggFrameSamples * first->segmentCount);

    // The length is the first sample of the last sound page: the last page of the stream, or
    // failing that the last page whose CRC holds. A damaged granule can claim far more than the
    // pages before that page can hold; only what they can hold is counted.
    for (auto position = fileLength - UggPageHeader::headerBytes; position >= 0;)
    {
        const auto page = finder->findBackward (position);

        if (!page)
            return;

        if ((page->headerType & UggPageHeader::lastPageFlag) != 0 || finder->hasValidCrc (*page))
        {
            lengthInSamples =
                std::clamp<juce::int64> (getFirstSample (*page), 0, getMostSamplesIn (page->start - dataStart, isPCM));
            // Every page takes at least a header's bytes, which bounds the table by the file.
            pages.resize ((size_t) std::min<juce::int64> (page->sequence, fileLength / UggPageHeader::headerBytes));
            return;
        }

        position = page->start - 1;
    }
}

juce::int64 UGGEncoderAudioFormat::Reader::getFirstSample (const UggPageHeader& page) const
{
    const auto offset = (std::uint64_t) startOffset;

    if (isPCM)
    {
        auto bytes = page.packetBytes;
        if (bytes == 0 && page.headerType == 0)
            bytes = pcmPageBytes;

        return wrappingSub (page.granule / (std::uint64_t) sampleRate,
                            (std::uint64_t) (bytes / pcmBytesPerSample) + offset);
    }

    if (granuleIsPageStart || page.packetBytes == 0)
        return wrappingSub (page.granule, offset);

    return wrappingSub (page.granule, (std::uint64_t) uggFrameSamples * page.segmentCount + offset);
}

void UGGEncoderAudioFormat::Reader::recordPage (const UggPageHeader& page)
{
    if (page.sequence == 0 || page.sequence > pages.size())
        return;

    auto& entry = pages[page.sequence - 1];
    entry.known = true;
    entry.firstSample = getFirstSample (page);
    entry.dataPosition = page.dataPosition;
    entry.segmentCount = page.segmentCount;
    entry.packetBytes = page.packetBytes;
}

juce::int64 UGGEncoderAudioFormat::Reader::findPages (juce::int64 start, juce::int64 end)
{
    // Guess the place in proportion, then walk back to a page at or before the start...
    const auto fraction = std::clamp ((double) start / (double) lengthInSamples, 0.0, 1.0);
    auto position = dataStart + (juce::int64) ((double) (fileLength - dataStart) * fraction);

    std::optional<UggPageHeader> first;

    for (;;)
    {
        const auto page = finder->findBackward (position);

        if (!page)
            break;

        recordPage (*page);
        first = page;

        if (getFirstSample (*page) <= start || position == 0)
            break;

        position = std::max<juce::int64> (0, page->dataPosition - page->segmentCount - 2 * UggPageHeader::headerBytes);
    }

    if (!first)
        return -1;

    // ...then forward until a page starts at or after the end.
    for (auto position = first->dataPosition + first->packetBytes;;)
    {
        const auto page = finder->findForward (position);

        if (!page)
            break;

        recordPage (*page);

        if (getFirstSample (*page) >= end)
            break;

        position = page->dataPosition + page->packetBytes;
    }

    return first->sequence == 0 ? 0 : (juce::int64) first->sequence - 1;
}

bool UGGEncoderAudioFormat::Reader::readSamples (int* const* destChannels,
                                                 int numDestChannels,
                                                 int startOffsetInDestBuffer,
                                                 juce::int64 startSampleInFile,
                                                 int numSamples)
{
    std::lock_guard<std::mutex> guard (lock);

    if (!valid || numDestChannels <= 0 || numSamples <= 0)
        return valid && numSamples <= 0;

    // The recording has one sound channel; any further channel is silent.
    for (int channel = 1; channel < numDestChannels; ++channel)
        if (destChannels[channel] != nullptr)
            clearSamples (destChannels[channel] + startOffsetInDestBuffer, numSamples);

    if (destChannels[0] == nullptr)
        return true;

    if (codec == nullptr)
    {
        codec = std::make_unique<UggDecoderState>();
        uggPrepareDecoder (*codec, (std::uint32_t) sampleRate);
    }

    auto* dest = destChannels[0] + startOffsetInDestBuffer;
    auto start = startSampleInFile;
    auto remaining = numSamples;

    // Before the first sample there is only silence.
    if (start < 0)
    {
        const auto silence = start <= -(juce::int64) remaining ? remaining : (int) -start;
        clearSamples (dest, silence);
        dest += silence;
        remaining -= silence;
        start = 0;
    }

    // A range that would end beyond the last representable position holds no page.
    const bool representable = start <= std::numeric_limits<juce::int64>::max() - remaining;

    if (representable && cacheHolds (start, start + remaining))
    {
        copyFromCache (dest, start, remaining);
        return true;
    }

    if (representable && lengthInSamples > 0)
    {
        const auto firstIndex = findPages (start, start + remaining);

        for (auto i = firstIndex; firstIndex >= 0 && remaining > 0 && i + 1 < (juce::int64) pages.size(); ++i)
        {
            // Copies, not references: decoding may search the file again and record pages anew,
            // and a damaged file can give one sequence number two different pages. The range
            // checked here is the range decoded and copied.
            const auto page = pages[(size_t) i];
            const auto next = pages[(size_t) i + 1];

            if (!page.known || !next.known || page.firstSample > start || start >= next.firstSample)
                continue;

            decodePage (i, page, next.firstSample);
            const auto take = (int) std::min<juce::int64> (next.firstSample - start, remaining);
            copyFromCache (dest, start, take);
            start += take;
            dest += take;
            remaining -= take;
        }
    }

    // What could not be found is silence rather than whatever the buffer held.
    clearSamples (dest, remaining);
    return remaining == 0;
}

void UGGEncoderAudioFormat::Reader::decodePage (juce::int64 index, PageEntry page, juce::int64 endSample)
{
    if (cacheHolds (page.firstSample, endSample))
        return;

    if (!isPCM && index != lastDecodedPage + 1)
        warmUpBefore (index);

    lastDecodedPage = index;

    if (!cache.empty() && cache.back().endSample != page.firstSample)
        cache.clear();

    if (cache.size() == cachedBlocks)
        cache.pop_front();

    CachedBlock block;
    block.slot = nextSlot;
    block.firstSample = page.firstSample;
    block.endSample = endSample;
    nextSlot = (nextSlot + 1) % cachedBlocks;

    const auto wanted = (std::uint64_t) endSample - (std::uint64_t) page.firstSample;
    auto* out = decodeBuffer.get() + (size_t) block.slot * slotSamples;

    if (page.packetBytes > 0)
    {
        const auto got = readPacket (page);

        if (isPCM)
        {
            const auto samples = (int) std::min<std::uint64_t> (wanted, (std::uint64_t) (got / pcmBytesPerSample));

            for (int i = 0; i < samples; ++i)
            {
                const auto* b = packet.data() + i * pcmBytesPerSample;
                out[i] = (std::int32_t) ((std::uint32_t) b[2] << 24 | (std::uint32_t) b[1] << 16 |
                                         (std::uint32_t) b[0] << 8);
            }

            block.storedSamples = samples;
        }
        else
        {
            const auto decoded = std::max (0, uggDecodeBlock (out, packet.data(), got, *codec));
            block.storedSamples = (int) std::min<std::uint64_t> (wanted, (std::uint64_t) decoded);
        }
    }

    cache.push_back (block);
}

void UGGEncoderAudioFormat::Reader::warmUpBefore (juce::int64 index)
{
    // The pages that hold warmUpSamples of sound before this one, as far back as they are known.
    auto first = index;
    juce::int64 samples = 0;

    const auto walkBack = [&]
    {
        while (first > 0 && index - first < maxWarmUpPages && samples < warmUpSamples &&
               pages[(size_t) first - 1].known)
            samples += uggMaxDecodedSamples (pages[(size_t) --first].packetBytes);
    };

    walkBack();

    // After a jump the table may not know them yet.
    if (first > 0 && index - first < maxWarmUpPages && samples < warmUpSamples)
    {
        const auto before = pages[(size_t) first].firstSample;
        const auto missing = warmUpSamples - samples;
        findPages (before > missing ? before - missing : 0, before);
        walkBack();
    }

    // From a fresh state, as a read from the start would have had it at the stream's start.
    uggPrepareDecoder (*codec, (std::uint32_t) sampleRate);

    for (auto i = first; i < index; ++i)
    {
        const auto got = readPacket (pages[(size_t) i]);
        warmUpOutput.resize (std::max (warmUpOutput.size(), (size_t) uggMaxDecodedSamples (got)));
        uggDecodeBlock (warmUpOutput.data(), packet.data(), got, *codec);
    }
}

int UGGEncoderAudioFormat::Reader::readPacket (const PageEntry& page)
{
    // An empty page has no packet, and an empty buffer no place to read one into.
    if (page.packetBytes <= 0)
        return 0;

    if (packet.size() < (size_t) page.packetBytes)
        packet.resize ((size_t) page.packetBytes);

    // A packet cut short by the end of the file decodes from what is there.
    input->setPosition (page.dataPosition);
    return std::max (0, input->read (packet.data(), page.packetBytes));
}

bool UGGEncoderAudioFormat::Reader::cacheHolds (juce::int64 start, juce::int64 end) const
{
    return !cache.empty() && cache.front().firstSample <= start && cache.back().endSample >= end;
}

void UGGEncoderAudioFormat::Reader::copyFromCache (int* dest, juce::int64 start, int count) const
{
    while (count > 0)
    {
        const auto block =
            std::find_if (cache.begin(),
                          cache.end(),
                          [start] (const CachedBlock& b) { return b.firstSample <= start && start < b.endSample; });

        if (block == cache.end())
        {
            clearSamples (dest, count);
            return;
        }

        const auto piece = (int) std::min<juce::int64> (block->endSample - start, count);
        const auto index = (std::uint64_t) start - (std::uint64_t) block->firstSample;
        const auto stored =
            index < (std::uint64_t) block->storedSamples ? std::min (block->storedSamples - (int) index, piece) : 0;

        if (stored > 0)
            std::copy_n (decodeBuffer.get() + (size_t) block->slot * slotSamples + index, stored, dest);

        clearSamples (dest + stored, piece - stored);
        dest += piece;
        start += piece;
        count -= piece;
    }
}
} // namespace zelk
