/*
 * Tests creditFromReport, which takes a 60-byte report, the number of bytes sent and the block
 * start, and returns how many more bytes may go out, or nothing. creditReport builds a report from
 * one case; each case gives the report's fields, the sent count and the expected credit.
 */
#include "device/BulkTransfer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct CreditCase
{
    const char* name;
    juce::uint8 letter;
    std::uint32_t received;
    std::uint32_t acknowledged;
    std::uint32_t reportedBlock;
    std::uint32_t sent;
    // Empty where the report is rejected or leaves no credit.
    std::optional<std::uint32_t> credit;
};

constexpr std::uint32_t blockStart = 0x00020000;

// Byte 0 holds the letter. received, acknowledged and the block are each written low byte first,
// at bytes 2, 6 and 10; every other byte stays 0.
std::vector<juce::uint8> creditReport (const CreditCase& c)
{
    std::vector<juce::uint8> report (60, 0);
    report[0] = c.letter;
    for (int i = 0; i < 4; ++i)
    {
        report[(size_t) (2 + i)] = (juce::uint8) (c.received >> (8 * i));
        report[(size_t) (6 + i)] = (juce::uint8) (c.acknowledged >> (8 * i));
        report[(size_t) (10 + i)] = (juce::uint8) (c.reportedBlock >> (8 * i));
    }
    return report;
}

class CreditFilter : public ::testing::TestWithParam<CreditCase>
{
};
} // namespace

TEST_P (CreditFilter, AllowsAtMostFourteenThousandBytesAheadOfTheUnit)
{
    const auto& c = GetParam();
    EXPECT_EQ (creditFromReport (creditReport (c).data(), c.sent, blockStart), c.credit);
}

// Every case with a credit fits 14000 less the bytes sent past the acknowledged count, e.g. 14000
// − (10000 − 4000) = 8000. These cases give none: a letter other than C, another nonzero block, a
// credit of 0 or below, received above sent, sent more than 15000 past received, acknowledged
// above received, or 15000 held between them.
INSTANTIATE_TEST_SUITE_P (
    Reports,
    CreditFilter,
    ::testing::Values (CreditCase{"fullWindowAtTheStart", 'C', 0, 0, blockStart, 0, 14000u},
                       CreditCase{"blockStartZeroMatchesAnyBlock", 'C', 0, 0, 0, 0, 14000u},
                       CreditCase{"anotherBlocksReportIsIgnored", 'C', 0, 0, 0x00010000, 0, std::nullopt},
                       CreditCase{"notACreditReport", 'A', 0, 0, blockStart, 0, std::nullopt},
                       CreditCase{"creditShrinksWithBytesInFlight", 'C', 5000, 4000, 0, 10000, 8000u},
                       CreditCase{"creditOfOneByte", 'C', 1000, 1000, 0, 14999, 1u},
                       CreditCase{"creditOfExactlyTheMarginIsNone", 'C', 3000, 3000, 0, 17000, std::nullopt},
                       CreditCase{"creditBelowTheMarginIsNone", 'C', 3000, 3000, 0, 17500, std::nullopt},
                       CreditCase{"windowAboveFifteenThousandIsIgnored", 'C', 5000, 5000, 0, 4000, std::nullopt},
                       CreditCase{"windowOfExactlyFifteenThousand", 'C', 5000, 5000, 0, 5000, 14000u},
                       CreditCase{"sentFarAheadGivesANegativeWindow", 'C', 0, 0, 0, 20000, std::nullopt},
                       CreditCase{"unitCountersRunningBackwardsAreIgnored", 'C', 4000, 4001, 0, 4001, std::nullopt},
                       CreditCase{"unitHoldingFifteenThousandIsIgnored", 'C', 15000, 0, 0, 0, std::nullopt},
                       CreditCase{"unitHoldingJustUnderTheWindow", 'C', 14999, 0, 0, 0, 14000u}),
    CaseName());
