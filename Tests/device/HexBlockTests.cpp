/*
 * Tests loadHexBlocks, which turns Intel HEX text into blocks of consecutive addresses in address
 * order, each starting at the 256-byte page of its first byte. Each case gives the text and the
 * expected page range, address range and bytes of every block.
 */
#include "device/HexBlock.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
using Data = std::vector<std::uint8_t>;

struct ExpectedBlock
{
    std::uint32_t firstPage, lastPage, startAddress, endAddress;
    Data data;
};

struct BlockCase
{
    const char* name;
    const char* text;
    std::vector<ExpectedBlock> blocks;
};

class HexBlocks : public ::testing::TestWithParam<BlockCase>
{
};

std::unique_ptr<juce::InputStream> streamOf (const char* text)
{
    return std::make_unique<juce::MemoryInputStream> (text, std::strlen (text), true);
}

// Builds head, then fill bytes of 0xFF, then tail: withFront(2, {9}, {1}) gives {1, 0xFF, 0xFF,
// 9}.
Data withFront (std::size_t fill, Data tail, Data head = {})
{
    head.insert (head.end(), fill, 0xFF);
    head.insert (head.end(), tail.begin(), tail.end());
    return head;
}
} // namespace

TEST_P (HexBlocks, AreTheRunsOfConsecutiveAddresses)
{
    const auto blocks = loadHexBlocks (streamOf (GetParam().text));
    const auto& expected = GetParam().blocks;

    ASSERT_EQ (blocks.size(), expected.size());
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (blocks[i].firstPage, expected[i].firstPage);
        EXPECT_EQ (blocks[i].lastPage, expected[i].lastPage);
        EXPECT_EQ (blocks[i].startAddress, expected[i].startAddress);
        EXPECT_EQ (blocks[i].endAddress, expected[i].endAddress);
        EXPECT_EQ (blocks[i].data, expected[i].data);
    }
}

// For example, :02FFFF00A1A2BD puts two bytes at 0xFFFF. That block starts at its page, 0xFF00, is
// filled with 0xFF bytes up to 0xFFFE and ends at 0x10001 in page 0x100. In the last case, the
// byte at 0x10 gets its page's front from the image: 1 2 3 4, then twelve 0xFF bytes, 17 bytes in
// all.
INSTANTIATE_TEST_SUITE_P (
    Images,
    HexBlocks,
    ::testing::Values (BlockCase{"empty", "", {}},
                       BlockCase{"oneRun", ":0400000001020304F2\n:00000001FF", {{0, 0, 0, 4, {1, 2, 3, 4}}}},
                       BlockCase{"gapStartsANewRun",
                                 ":0400000001020304F2\n:010100007787",
                                 {{0, 0, 0, 4, {1, 2, 3, 4}}, {1, 1, 0x100, 0x101, {0x77}}}},
                       BlockCase{"recordsOutOfOrderStillGiveAddressOrder",
                                 ":010100007787\n:0400000001020304F2",
                                 {{0, 0, 0, 4, {1, 2, 3, 4}}, {1, 1, 0x100, 0x101, {0x77}}}},
                       BlockCase{"runAcross64KStartingInsideAPage",
                                 ":02FFFF00A1A2BD",
                                 {{0xFF, 0x100, 0xFF00, 0x10001, withFront (0xFF, {0xA1, 0xA2})}}},
                       BlockCase{"pageFrontKeepsTheImagesOwnBytes",
                                 ":0400000001020304F2\n:01001000B13E",
                                 {{0, 0, 0, 4, {1, 2, 3, 4}}, {0, 0, 0, 0x11, withFront (12, {0xB1}, {1, 2, 3, 4})}}}),
    CaseName());

TEST (HexBlocks, ANullStreamGivesNoBlocks)
{
    // A null stream gives an empty list rather than failing.
    EXPECT_TRUE (loadHexBlocks (nullptr).empty());
}
