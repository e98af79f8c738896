/*
 * Checks the Ogg page writer test fixture: its CRC and the reader's CRC against known answers, its
 * lacing values for one packet, the byte layout of a whole page, and appending pages to a file.
 * readLE32 and readLE64 pull little-endian fields out of a built page so each header offset can be
 * checked on its own.
 */
#include "audio/formats/UggPageFinder.h"
#include "support/CaseName.h"
#include "support/fixtures/OggPageWriter.h"

#include <gtest/gtest.h>

namespace
{
// Builds a value from four bytes at offset, lowest first. The caller must keep offset + 4 within
// the block.
std::uint32_t readLE32 (const juce::MemoryBlock& block, size_t offset)
{
    auto* b = static_cast<const std::uint8_t*> (block.getData()) + offset;
    return (std::uint32_t) b[0] | (std::uint32_t) b[1] << 8 | (std::uint32_t) b[2] << 16 | (std::uint32_t) b[3] << 24;
}

std::uint64_t readLE64 (const juce::MemoryBlock& block, size_t offset)
{
    // The low word is at offset and the high word at offset + 4.
    return (std::uint64_t) readLE32 (block, offset) | (std::uint64_t) readLE32 (block, offset + 4) << 32;
}

struct CrcCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t expected;
};

class OggCrc : public ::testing::TestWithParam<CrcCase>
{
};

struct LacingCase
{
    size_t packetBytes;
    std::vector<std::uint8_t> expected;
};

class OggLacing : public ::testing::TestWithParam<LacingCase>
{
};
} // namespace

// Known answers of the unreflected CRC-32 with initial value 0 and no final XOR: the catalogued
// check value of CRC-32/CKSUM for "123456789" (0x765E7680) is this CRC with a final inversion.
TEST_P (OggCrc, MatchesKnownAnswer)
{
    const auto& c = GetParam();
    EXPECT_EQ (OggPageWriter::computeCrc (c.bytes.data(), c.bytes.size()), c.expected);
    EXPECT_EQ (zelk::UggPageFinder::computeCrc (c.bytes.data(), c.bytes.size()), c.expected); // the reader's own
}

// For "one", the single set bit leaves the register after eight shifts as exactly the generator
// polynomial. For "check", XOR with all ones undoes the catalogued final inversion. For "zeros",
// zero bytes shifted into a zero register leave zero.
INSTANTIATE_TEST_SUITE_P (
    KnownAnswers,
    OggCrc,
    ::testing::Values (CrcCase{"empty", {}, 0},
                       CrcCase{"one", {0x01}, 0x04C11DB7u},
                       CrcCase{"check", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x765E7680u ^ 0xFFFFFFFFu},
                       CrcCase{"zeros", {0, 0, 0, 0}, 0}),
    CaseName());

TEST_P (OggLacing, DescribesOnePacket)
{
    EXPECT_EQ (OggPageWriter::makeLacing (GetParam().packetBytes), GetParam().expected);
}

// A packet is cut into 255-byte segments and closed by a value below 255. So 255 bytes need a
// trailing 0, 600 = 255 + 255 + 90, and an empty packet is a single 0.
INSTANTIATE_TEST_SUITE_P (Sizes,
                          OggLacing,
                          ::testing::Values (LacingCase{0, {0}},
                                             LacingCase{254, {254}},
                                             LacingCase{255, {255, 0}},
                                             LacingCase{600, {255, 255, 90}}),
                          [] (const auto& info) { return std::to_string (info.param.packetBytes) + "bytes"; });

TEST (OggPageWriter, LaysOutTheHeaderLacingAndBody)
{
    OggPageWriter::Page page;
    page.headerType = OggPageWriter::lastPage;
    page.granule = 0x0123456789ABCDEFull;
    page.serial = 0xCAFEF00Du;
    page.sequence = 7;
    page.body = juce::MemoryBlock ("abcdefghij", 10);
    page.lacing = {4, 6};

    const auto bytes = OggPageWriter::makePage (page);
    // The page is 27 fixed header bytes, then one lacing byte per segment (here 2), then the
    // 10-byte body.
    ASSERT_EQ (bytes.getSize(), 27u + 2u + 10u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), 4), "OggS");
    // Byte 4 is the version, 0. Byte 5 carries the header type, written as 4 for lastPage.
    EXPECT_EQ (bytes[4], 0);
    EXPECT_EQ ((std::uint8_t) bytes[5], 4);
    // Granule is at 6, serial at 14, sequence at 18, CRC at 22 and the segment count at 26, just
    // before the lacing.
    EXPECT_EQ (readLE64 (bytes, 6), 0x0123456789ABCDEFull);
    EXPECT_EQ (readLE32 (bytes, 14), 0xCAFEF00Du);
    EXPECT_EQ (readLE32 (bytes, 18), 7u);
    EXPECT_EQ ((std::uint8_t) bytes[26], 2);
    EXPECT_EQ ((std::uint8_t) bytes[27], 4);
    EXPECT_EQ ((std::uint8_t) bytes[28], 6);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()) + 29, 10), "abcdefghij");

    // The stored CRC is that of the page with the CRC field zeroed.
    auto zeroed = bytes;
    for (int i = 22; i < 26; ++i)
        zeroed[i] = 0;
    const auto crc = OggPageWriter::computeCrc (zeroed.getData(), zeroed.getSize());
    // A zero CRC would also match a field left unfilled, so a nonzero value keeps the next
    // comparison meaningful.
    EXPECT_NE (crc, 0u);
    EXPECT_EQ (readLE32 (bytes, 22), crc);

    // crcError is XORed into the stored CRC, which builds a page whose checksum is off by exactly
    // that value.
    page.crcError = 1;
    EXPECT_EQ (readLE32 (OggPageWriter::makePage (page), 22), crc ^ 1u);
}

TEST (OggPageWriter, AppendsPagesToAFile)
{
    juce::TemporaryFile temp;
    OggPageWriter::Page first;
    // Lacing is left unset here. The expected sizes show the writer derives it from the body: 300
    // = 255 + 45 gives two lacing bytes, and the 3-byte body of the second page gives one.
    first.body = juce::MemoryBlock (300);
    OggPageWriter::Page second;
    second.sequence = 1;
    second.body = juce::MemoryBlock ("xyz", 3);

    ASSERT_TRUE (OggPageWriter::appendPage (temp.getFile(), first));
    ASSERT_TRUE (OggPageWriter::appendPage (temp.getFile(), second));

    juce::MemoryBlock expected;
    // The file must hold exactly makePage's bytes for each page, in order, with nothing between
    // them.
    expected.append (OggPageWriter::makePage (first).getData(), OggPageWriter::makePage (first).getSize());
    expected.append (OggPageWriter::makePage (second).getData(), OggPageWriter::makePage (second).getSize());

    juce::MemoryBlock written;
    ASSERT_TRUE (temp.getFile().loadFileAsData (written));
    EXPECT_EQ (written, expected);
    EXPECT_EQ (written.getSize(), (27u + 2u + 300u) + (27u + 1u + 3u));
}
