/*
 * Finds page headers by trying one position at a time, with view serving the bytes from a buffered
 * window and reloading it only when a request falls outside it. tryAt checks the capture pattern,
 * parses the fixed fields and sums the lacing table. findForward and findBackward clear the shared
 * failed flag, which view sets on a stream error, then step tryAt until a page, an error or the
 * bound. hasValidCrc rereads a found page straight from the stream.
 */
#include "audio/formats/UggPageFinder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zelk
{
namespace
{
constexpr int windowBytes = 64 * 1024;
constexpr int pcmPageSegments = 17;
constexpr int maxLacingBytes = 255;

const std::array<std::uint32_t, 256>& crcTable()
{
    // Built once on first use: each entry is its index placed in the top byte and put through
    // eight most-significant-bit-first polynomial steps.
    static const auto table = []
    {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i)
        {
            auto r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}
} // namespace

UggPageFinder::UggPageFinder (juce::InputStream& in, juce::int64 length, bool pcm)
    : input (in), fileLength (length), isPcm (pcm), window ((size_t) windowBytes)
{
}

std::uint32_t UggPageFinder::computeCrc (const std::uint8_t* data, size_t size)
{
    const auto& table = crcTable();
    std::uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc >> 24) ^ data[i]] ^ (crc << 8);
    return crc;
}

const std::uint8_t* UggPageFinder::view (juce::int64 position, int count, bool backward, int& available)
{
    // A window whose read came up short has reached end of file, so it counts as covering any
    // request past its end, and the shorter tail is returned without a new read.
    const bool inside = position >= windowStart && (position + count <= windowEnd || windowReachesEnd);

    if (!inside)
    {
        // Backward searches want the bytes before the position next, forward ones those after;
        // either way the window holds a whole header and lacing table starting at the position.
        const auto behind = (juce::int64) UggPageHeader::headerBytes + maxLacingBytes;
        // Example: a backward request at 100000 reloads from 100000 + 282 - 65536 = 34746. The
        // window then reaches 100282, so it holds the largest header and lacing table at 100000,
        // and the 65254 positions below it need no further read.
        const auto base = backward ? std::max<juce::int64> (0, position + behind - windowBytes) : position;

        windowStart = windowEnd = base;
        windowReachesEnd = false;

        if (!input.setPosition (base))
        {
            failed = true;
            available = 0;
            return nullptr;
        }

        const auto got = input.read (window.data(), windowBytes);

        if (got < 0)
        {
            failed = true;
            available = 0;
            return nullptr;
        }

        windowEnd = base + got;
        windowReachesEnd = got < windowBytes;
    }

    // Fewer bytes than asked means the file ends first; callers compare this count before using
    // the bytes.
    available = (int) std::clamp<juce::int64> (windowEnd - position, 0, count);
    return window.data() + (position - windowStart);
}

UggPageFinder::Outcome UggPageFinder::tryAt (juce::int64 position, bool backward, UggPageHeader& page)
{
    int available = 0;
    const auto* header = view (position, UggPageHeader::headerBytes, backward, available);

    if (failed)
        return Outcome::error;

    if (available < UggPageHeader::headerBytes || std::memcmp (header, "OggS", 4) != 0)
        return Outcome::miss;

    page.start = position;
    page.headerType = header[5];
    page.granule = juce::ByteOrder::littleEndianInt64 (header + 6);
    page.sequence = juce::ByteOrder::littleEndianInt (header + 18);
    page.segmentCount = header[26];

    if (isPcm && page.headerType == 0 && page.segmentCount != pcmPageSegments)
    {
        page.packetBytes = 0;
        page.dataPosition = position + 4;
        return Outcome::found;
    }

    const auto* lacing = view (position + UggPageHeader::headerBytes, page.segmentCount, backward, available);

    if (failed)
        return Outcome::error;

    if (available < page.segmentCount)
        return Outcome::miss;

    page.packetBytes = 0;
    // Each lacing value is at most 255 and there are at most 255 segments, so the sum stays at or
    // below 65025.
    for (int i = 0; i < page.segmentCount; ++i)
        page.packetBytes += lacing[i];

    page.dataPosition = position + UggPageHeader::headerBytes + page.segmentCount;
    return Outcome::found;
}

std::optional<UggPageHeader> UggPageFinder::findForward (juce::int64 from)
{
    UggPageHeader page;
    failed = false;

    for (auto position = std::max<juce::int64> (from, 0);;)
    {
        const auto outcome = tryAt (position, false, page);

        if (outcome == Outcome::found)
            return page;

        // The bound is only checked after a try, so a start past it still gets one attempt, which
        // tryAt reports as a miss when fewer than 27 bytes remain.
        if (outcome == Outcome::error || ++position >= fileLength - UggPageHeader::headerBytes)
            return std::nullopt;
    }
}

std::optional<UggPageHeader> UggPageFinder::findBackward (juce::int64 from)
{
    UggPageHeader page;
    failed = false;

    for (auto position = std::min (from, fileLength); position >= 0; --position)
    {
        const auto outcome = tryAt (position, true, page);

        if (outcome == Outcome::found)
            return page;

        if (outcome == Outcome::error)
            break;
    }

    return std::nullopt;
}

bool UggPageFinder::hasValidCrc (const UggPageHeader& page)
{
    const auto size = (size_t) UggPageHeader::headerBytes + page.segmentCount + (size_t) page.packetBytes;
    std::vector<std::uint8_t> bytes (size);

    // A short read, as for a page cut off by the end of the file, fails instead of checking
    // partial bytes.
    if (!input.setPosition (page.start) || input.read (bytes.data(), (int) size) != (int) size)
        return false;

    const auto stored = juce::ByteOrder::littleEndianInt (bytes.data() + 22);
    // The CRC covers the page with its own CRC field, bytes 22 to 25, taken as zero.
    std::fill (bytes.begin() + 22, bytes.begin() + 26, 0);
    return computeCrc (bytes.data(), size) == stored;
}
} // namespace zelk
