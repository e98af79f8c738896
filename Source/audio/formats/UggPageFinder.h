#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace zelk
{
/** One page header of a recording, as a search found it. */
struct UggPageHeader
{
    static constexpr int headerBytes = 27;
    static constexpr std::uint8_t lastPageFlag = 4;

    juce::int64 start = 0;        // file position of the capture pattern
    juce::int64 dataPosition = 0; // where the search left the stream: the packet, or start + 4 (see below)
    std::uint8_t headerType = 0;
    std::uint64_t granule = 0;
    std::uint32_t sequence = 0;
    std::uint8_t segmentCount = 0;
    std::int32_t packetBytes = 0;
};

/**
    Finds page headers in a recording, forward or backward from a position, one byte at a time
    as the format's rule goes, but over windows of the file held in memory so that a search costs
    a read per window, not one per byte. In a PCM stream a plain page (header type 0) that does not
    have the usual 17 segments is taken as an empty page without reading its lacing table; the
    search then stands 4 bytes after its start.
*/
class UggPageFinder
{
public:
    UggPageFinder (juce::InputStream& input, juce::int64 fileLength, bool isPcm);

    /** The first page starting at or after the position and before fileLength - 27. */
    std::optional<UggPageHeader> findForward (juce::int64 from);

    /** The last page starting at or before the position. */
    std::optional<UggPageHeader> findBackward (juce::int64 from);

    /** Reads the whole page and checks its CRC; a page cut short by the end of the file fails. */
    bool hasValidCrc (const UggPageHeader& page);

    /** The Ogg CRC-32 (polynomial 0x04C11DB7, most significant bit first, initial 0, no final XOR). */
    static std::uint32_t computeCrc (const std::uint8_t* data, size_t size);

private:
    enum class Outcome
    {
        found,
        miss,
        error
    };

    Outcome tryAt (juce::int64 position, bool backward, UggPageHeader& page);
    const std::uint8_t* view (juce::int64 position, int count, bool backward, int& available);

    juce::InputStream& input;
    const juce::int64 fileLength;
    const bool isPcm;
    std::vector<std::uint8_t> window;
    juce::int64 windowStart = 0;
    juce::int64 windowEnd = 0; // exclusive; windowEnd == windowStart: empty
    bool windowReachesEnd = false;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (UggPageFinder)
};
} // namespace zelk
