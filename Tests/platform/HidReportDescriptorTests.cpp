/*
 * Checks HidReportDescriptor::parse on hand-written descriptors in three ways. The layout cases
 * compare the returned summary's usage page, longest input and output lengths and numbered-reports
 * flag. The malformed cases require an empty optional. A fuzz loop feeds random and mutated bytes
 * to catch reads past the end and lengths above the parser's limit.
 */
#include "platform/HidReportDescriptor.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

// One expected parse. The expected lengths are the bytes of the largest report plus one, as the
// cases show: an 8-byte keyboard input gives 9 and a 1536-byte output gives 1537. A length is 0
// when the descriptor declares no report of that kind.
struct LayoutCase
{
    const char* name;
    Bytes descriptor;
    juce::uint16 usagePage;
    int inputLength;
    int outputLength;
    bool numbered;
};

class HidReportDescriptorLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (HidReportDescriptorLayout, GivesTheTopLevelPageAndTheLargestReports)
{
    const auto& c = GetParam();
    // The vector's own size is passed, so the empty case hands parse a zero length and possibly a
    // null data pointer.
    const auto summary = HidReportDescriptor::parse (c.descriptor.data(), c.descriptor.size());

    // ASSERT rather than EXPECT, because the lines below dereference the optional.
    ASSERT_TRUE (summary.has_value());
    EXPECT_EQ (summary->usagePage, c.usagePage);
    EXPECT_EQ (summary->inputReportLength, c.inputLength);
    EXPECT_EQ (summary->outputReportLength, c.outputLength);
    EXPECT_EQ (summary->usesNumberedReports, c.numbered);
}

// twoCollections expects both lengths 0, and the empty case expects page 0xFFFF with zero lengths.
// A descriptor that declares no reports still parses successfully.
INSTANTIATE_TEST_SUITE_P (
    Descriptors,
    HidReportDescriptorLayout,
    ::testing::Values (
        // A standard boot keyboard: 8 input bytes, 1 output byte (the LEDs).
        LayoutCase{"bootKeyboard",
                   {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01,
                    0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01,
                    0x05, 0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06,
                    0x75, 0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0},
                   0x0001,
                   9,
                   2,
                   false},
        // A unit: numbered reports, 60-byte replies, outputs of 8, 27 and 1536 bytes.
        LayoutCase{"vendorUnit",
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,                    //
                    0x85, 0x01, 0x75, 0x08, 0x95, 0x3C, 0x09, 0x01, 0x81, 0x02,  // in 1: 60
                    0x85, 0x01, 0x95, 0x08, 0x09, 0x01, 0x91, 0x02,              // out 1: 8
                    0x85, 0x09, 0x95, 0x1B, 0x09, 0x01, 0x91, 0x02,              // out 9: 27
                    0x85, 0x07, 0x96, 0x00, 0x06, 0x09, 0x01, 0x91, 0x02, 0xC0}, // out 7: 1536
                   0xFF00,
                   61,
                   1537,
                   true},
        // Bits of one report add up across items; reports of other ids do not.
        LayoutCase{"bitsAddUpPerReport",
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x75, 0x01, 0x95, 0x03, 0x81,
                    0x02, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x85, 0x03, 0x95, 0x01, 0x81, 0x02, 0xC0},
                   0xFF00,
                   4,
                   0,
                   true},
        // A four-byte usage carries its own page.
        LayoutCase{"extendedUsage",
                   {0x05, 0x01, 0x0B, 0x01, 0x00, 0x00, 0xFF, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0xC0},
                   0xFF00,
                   5,
                   0,
                   false},
        // Push and pop restore the report size.
        LayoutCase{"pushPop",
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x95,
                    0x02, 0xA4, 0x75, 0x10, 0x81, 0x02, 0xB4, 0x91, 0x02, 0xC0},
                   0xFF00,
                   5,
                   3,
                   false},
        // Feature reports count toward neither length; a long item is skipped whole.
        LayoutCase{"featureAndLongItem",
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xFE, 0x02, 0x10, 0xC0, 0xC0,
                    0x75, 0x08, 0x95, 0x40, 0xB1, 0x02, 0x95, 0x02, 0x81, 0x02, 0xC0},
                   0xFF00,
                   3,
                   0,
                   false},
        // The first top-level collection decides the page.
        LayoutCase{"twoCollections",
                   {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0, 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0xC0},
                   0xFF00,
                   0,
                   0,
                   false},
        LayoutCase{"empty", {}, 0xFFFF, 0, 0, false}),
    CaseName());

// A descriptor that parse must reject as a whole rather than summarise in part.
struct MalformedCase
{
    const char* name;
    Bytes descriptor;
};

class HidReportDescriptorMalformed : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P (HidReportDescriptorMalformed, GivesNothing)
{
    const auto& c = GetParam();
    EXPECT_FALSE (HidReportDescriptor::parse (c.descriptor.data(), c.descriptor.size()).has_value());
}

// Builds a descriptor of count copies of one byte; pushTooDeep uses 17 of them.
Bytes manyPushes (int count)
{
    Bytes out (count, 0xA4);
    return out;
}

// In reportTooLong each item alone is within the limits, but two inputs of 12288 bytes in one
// report together exceed them. So the total per report is checked, not only each item.
INSTANTIATE_TEST_SUITE_P (
    Descriptors,
    HidReportDescriptorMalformed,
    ::testing::Values (MalformedCase{"truncatedItem", {0x06, 0x00}},
                       MalformedCase{"truncatedFourByteItem", {0x0B, 0x01, 0x00, 0x00}},
                       MalformedCase{"endWithoutCollection", {0xC0}},
                       MalformedCase{"unclosedCollection", {0x06, 0x00, 0xFF, 0xA1, 0x01}},
                       MalformedCase{"reportIdZero", {0x85, 0x00}},
                       MalformedCase{"popWithoutPush", {0xB4}},
                       MalformedCase{"pushTooDeep", manyPushes (17)},
                       MalformedCase{"reportSizeTooLarge", {0x77, 0x01, 0x01, 0x00, 0x00}},
                       MalformedCase{"reportCountTooLarge", {0x96, 0x01, 0x30}},
                       MalformedCase{"reportTooLong",
                                     {0x75, 0x08, 0x96, 0x00, 0x30, 0x81, 0x02, 0x81, 0x02}}, // 2 x 12288 bytes
                       MalformedCase{"reservedItemType", {0x0C}},
                       MalformedCase{"truncatedLongItem", {0xFE, 0x05, 0x10, 0x00}},
                       MalformedCase{"longItemWithoutHeader", {0xFE, 0x05}}),
    CaseName());

TEST (HidReportDescriptor, NeverReadsOutsideOrReportsMoreThanTheKernelAllows)
{
    // Random and mutated descriptors: under the sanitizers this finds any read past the end.
    std::mt19937 random (20240611);
    // A descriptor that parses, so that light mutations of it still reach past the first few
    // items.
    const Bytes seed{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95, 0x3C,
                     0x81, 0x02, 0x85, 0x07, 0x96, 0x00, 0x06, 0x91, 0x02, 0xA4, 0xB4, 0xC0};
    int parsed = 0;

    // Even rounds cut the seed to a random 0 to 47 bytes and replace every byte with a random one.
    // Odd rounds keep the seed's length and change roughly one byte in eight.
    for (int round = 0; round < 20000; ++round)
    {
        Bytes bytes = seed;

        if (round % 2 == 0)
            bytes.resize (random() % 48);

        for (auto& b : bytes)
            if (round % 2 == 0 || random() % 8 == 0)
                b = (juce::uint8) random();

        if (auto summary = HidReportDescriptor::parse (bytes.data(), bytes.size()))
        {
            ++parsed;
            // Whatever the input, a length may exceed maxReportBytes only by the one byte the
            // summaries add to each report.
            ASSERT_LE (summary->inputReportLength, HidReportDescriptor::maxReportBytes + 1);
            ASSERT_LE (summary->outputReportLength, HidReportDescriptor::maxReportBytes + 1);
        }
    }

    // Guards against fuzzing that tests nothing: some mutated descriptors must still parse, so the
    // bound checks above really ran.
    EXPECT_GT (parsed, 0);
}
} // namespace
