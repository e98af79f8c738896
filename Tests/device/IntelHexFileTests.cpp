/*
 * Feeds Intel HEX text to IntelHexFile::decode through an istream and compares the result with
 * each row: the decoded map from address to byte, the warnings and the errors. Further tests check
 * the start-address records, the end-of-file flag, the cursor and insertData. Messages are
 * numbered from 1 within each list and name the line or address at fault, so the expected strings
 * must match exactly.
 */
#include "device/IntelHexFile.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using Content = IntelHexFile::Content;
using Texts = std::vector<std::string>;

struct DecodeCase
{
    const char* name;
    const char* text;
    // The expected map from absolute address to byte. It is compared as a whole, so any extra or
    // missing byte fails the row.
    Content content;
    Texts warnings;
    Texts errors;
};

class IntelHexDecode : public ::testing::TestWithParam<DecodeCase>
{
};

// decode reads from an istream and fills the given file, so the text is wrapped in a string
// stream.
void decodeText (const std::string& text, IntelHexFile& file)
{
    std::istringstream in (text);
    IntelHexFile::decode (in, file);
}
} // namespace

// getNumWarnings and getNumErrors are checked against the list sizes, so a counted message must
// also be stored.
TEST_P (IntelHexDecode, GivesContentAndMessages)
{
    const auto& c = GetParam();
    IntelHexFile file;
    decodeText (c.text, file);

    // In the 64K-boundary row, the second byte of a record at 0xFFFF lands at 0x10000. The later
    // record at offset 0x0010 lands at 0x10010, so the upper address half carries into the records
    // that follow.
    EXPECT_EQ (file.getContent(), c.content);
    EXPECT_EQ (file.getWarnings(), c.warnings);
    // In badDigitCountsAsZero, the pair 0G is reported by each conversion of it: once with address
    // 0x0 and once with its store address 0x5. The byte is then stored as 0.
    EXPECT_EQ (file.getErrors(), c.errors);
    EXPECT_EQ (file.getNumWarnings(), (int) c.warnings.size());
    EXPECT_EQ (file.getNumErrors(), (int) c.errors.size());
}

// Worked checksum for dataRecord: the bytes 04, 00, 00, 00, 01, 02, 03, 04 sum to 0x0E, and its
// two's complement 0xF2 ends the line. The off-by-one row ends in 0xF3 instead, and the error
// quotes the calculated 0x0E. For the segment row, 0x1234 times 16 is 0x12340, yet the byte lands
// at 0x10000, so only the part above 0xFFFF is kept.
INSTANTIATE_TEST_SUITE_P (
    Records,
    IntelHexDecode,
    ::testing::Values (
        DecodeCase{"dataRecord", ":0400000001020304F2", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {}, {}},
        DecodeCase{"extendedLinearAddress", ":020000040001F9\n:0100000055AA", {{0x10000, 0x55}}, {}, {}},
        DecodeCase{"segmentBaseLosesItsLowHalf", ":020000021234B6\n:0100000055AA", {{0x10000, 0x55}}, {}, {}},
        DecodeCase{"recordRunsOverA64KBoundaryAndTheUpperHalfCarries",
                   ":02FFFF00A1A2BD\n:01001000B13E",
                   {{0xFFFF, 0xA1}, {0x10000, 0xA2}, {0x10010, 0xB1}},
                   {},
                   {}},
        DecodeCase{"sameByteTwiceWarns",
                   ":0100050011E9\n:0100050011E9",
                   {{5, 0x11}},
                   {"1 Warning: Location 0x00000005 already contains data 0x11"},
                   {}},
        DecodeCase{"otherByteKeepsTheFirst",
                   ":0100050011E9\n:0100050022D8",
                   {{5, 0x11}},
                   {},
                   {"1 Error: Couldn't add 0x22 @ 0x00000005; already contains 0x11"}},
        DecodeCase{"checksumOffByOneOnTheFirstLine",
                   ":0400000001020304F3",
                   {},
                   {},
                   {"1 Error: Checksum error @ line 1; calculated 0x0E expected 0xF3"}},
        DecodeCase{"firstTokenWithoutMarkAbortsDecoding",
                   "0400000001020304F2\n:0100050011E9",
                   {},
                   {"1 Warning: Line without record mark ':' found @ line 1"},
                   {"1 Error: Intel HEX File decode aborted; ':' missing in first line."}},
        DecodeCase{"laterTokenWithoutMarkIsReadAsItStands",
                   ":0100050011E9\n0400000001020304F2",
                   {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 0x11}},
                   {"1 Warning: Line without record mark ':' found @ line 2"},
                   {}},
        DecodeCase{"recordsAfterEndOfFileAreReadAndASecondEndIsAnError",
                   ":00000001FF\n:0100050011E9\n:00000001FF",
                   {{5, 0x11}},
                   {},
                   {"1 Error: Additional End Of File record @ line 3 found."}},
        DecodeCase{
            "whiteSpaceAndBlankLinesDoNotMatter", "\n\n  :0100050011E9\r\n\t:00000001FF  \n\n", {{5, 0x11}}, {}, {}},
        DecodeCase{"markAlone", ":", {}, {}, {"1 Error: Record too short @ line 1"}},
        DecodeCase{"shorterThanTheFixedFields",
                   ":0000\n:0100050011E9",
                   {{5, 0x11}},
                   {},
                   {"1 Error: Record too short @ line 1"}},
        DecodeCase{"shorterThanItsLengthByte",
                   ":0100050011E9\n:040000000102F9",
                   {{5, 0x11}},
                   {},
                   {"1 Error: Record too short @ line 2"}},
        DecodeCase{"oddCharacterCountIgnoresTheLastOne",
                   ":0100050011E9F",
                   {{5, 0x11}},
                   {},
                   {"1 Error: Odd number of characters in line 1"}},
        DecodeCase{"badDigitCountsAsZeroAndIsReportedByEachConversion",
                   ":010005000GFA",
                   {{5, 0x00}},
                   {},
                   {"1 Error: Can't convert byte 0x0G @ 0x00000000 to hex.",
                    "2 Error: Can't convert byte 0x0G @ 0x00000005 to hex."}},
        DecodeCase{"badDigitFailingTheChecksum",
                   ":01000500G1E9",
                   {},
                   {},
                   {"1 Error: Can't convert byte 0xG1 @ 0x00000000 to hex.",
                    "2 Error: Checksum error @ line 1; calculated 0x07 expected 0xE9"}},
        DecodeCase{"extendedSegmentAddressOfOneByte",
                   ":0100000212EB",
                   {},
                   {},
                   {"1 Error: Extended Segment Address @ line 1 not 2 bytes as required."}},
        DecodeCase{"extendedLinearAddressOfOneByte",
                   ":0100000412E9",
                   {},
                   {},
                   {"1 Error: Extended Linear Address @ line 1 not 2 bytes as required."}},
        DecodeCase{"startSegmentRepeatedThenStartLinear",
                   ":0400000312345678E5\n:0400000312345678E5\n:0400000512345678E3",
                   {},
                   {},
                   {"1 Error: Start Segment Address record appears again @ line 2; repeated record ignored.",
                    "2 Error: Start Linear Address record found @ line 3 but Start Segment Address already exists."}},
        DecodeCase{"startSegmentOfOneByte",
                   ":0100000312EA",
                   {},
                   {},
                   {"1 Error: Start Segment Address @ line 1 not 4 bytes as required."}},
        DecodeCase{"startLinearOfThreeBytes",
                   ":030000051234565C",
                   {},
                   {},
                   {"1 Error: Start Linear Address @ line 1 not 4 bytes as required."}},
        DecodeCase{"unknownRecordType", ":00000006FA", {}, {}, {"1 Error: Unknown Intel HEX record @ line 1"}},
        DecodeCase{"emptyText", "", {}, {}, {}}),
    CaseName());

TEST (IntelHexFile, KeepsTheStartAddressesAndTheEndOfFile)
{
    IntelHexFile segment;
    decodeText (":0400000312345678E5\n:00000001FF", segment);
    EXPECT_TRUE (segment.hasStartSegmentAddress());
    // A start segment record splits its four bytes into code segment 0x1234 and instruction
    // pointer 0x5678. The start linear record below keeps them as one 32-bit pointer, 0x12345678.
    EXPECT_EQ (segment.getCodeSegment(), 0x1234);
    EXPECT_EQ (segment.getInstructionPointer(), 0x5678);
    EXPECT_FALSE (segment.hasStartLinearAddress());
    EXPECT_TRUE (segment.hasEndOfFile());

    IntelHexFile linear;
    decodeText (":0400000512345678E3", linear);
    EXPECT_TRUE (linear.hasStartLinearAddress());
    EXPECT_EQ (linear.getExtendedInstructionPointer(), 0x12345678u);
    EXPECT_FALSE (linear.hasStartSegmentAddress());
    EXPECT_FALSE (linear.hasEndOfFile());
}

TEST (IntelHexFile, ACursorOnTheLastAddressIsAtTheEnd)
{
    IntelHexFile empty;
    // With no content, the cursor already counts as at the last address.
    EXPECT_TRUE (empty.isAtLastAddress());

    IntelHexFile file;
    decodeText (":0400000001020304F2", file);
    file.setCursor (file.getContent().begin());
    EXPECT_FALSE (file.isAtLastAddress());
    // std::prev of end is address 3, the highest key in the map.
    file.setCursor (std::prev (file.getContent().end()));
    EXPECT_TRUE (file.isAtLastAddress());
}

TEST (IntelHexFile, InsertDataNeverReadsPastItsText)
{
    IntelHexFile file;
    // The byte count is 4 but the text holds only five hex characters. The two complete pairs are
    // stored from address 0x10, and neither the half pair nor anything past the text is read.
    file.insertData (4, 0x0010, "AABBC");
    EXPECT_EQ (file.getContent(), (Content{{0x10, 0xAA}, {0x11, 0xBB}}));
}
