#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    Writes pages of an Ogg-style stream for test recordings: any header type, granule, serial and
    sequence number, any lacing table, and the page's CRC (which a test may spoil on purpose).
    The CRC is computed bit by bit here, apart from the program's own table-driven one, so that
    each checks the other.
*/
class OggPageWriter
{
public:
    /** Header type bits. */
    enum : std::uint8_t
    {
        continued = 1,
        firstPage = 2,
        lastPage = 4
    };

    struct Page
    {
        std::uint8_t headerType = 0;
        std::uint64_t granule = 0;
        std::uint32_t serial = 0;
        std::uint32_t sequence = 0;
        juce::MemoryBlock body;
        /** Lacing values as written; empty: made from the body's size (255s, then the rest). */
        std::vector<std::uint8_t> lacing;
        /** XORed into the correct CRC; anything but 0 gives a page with a broken CRC. */
        std::uint32_t crcError = 0;
    };

    /** The Ogg CRC-32: polynomial 0x04C11DB7, most significant bit first, initial 0, no final XOR. */
    static std::uint32_t computeCrc (const void* data, size_t size);

    /** The lacing values that describe one packet of this many bytes. */
    static std::vector<std::uint8_t> makeLacing (size_t packetBytes);

    /** The page as bytes: header, lacing table, body. */
    static juce::MemoryBlock makePage (const Page& page);

    /** Appends the page to the file (created when missing); false when it cannot be written. */
    static bool appendPage (const juce::File& file, const Page& page);
};
