/*
 * Tests FirmwareVersion's ordering, its unknown default and its decoding from a USB release
 * number. Each order case gives two versions, whether the first is below the second, and whether
 * they are equal; the test derives the other operators from those two flags.
 */
#include "device/FirmwareVersion.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
struct OrderCase
{
    const char* name;
    FirmwareVersion a;
    FirmwareVersion b;
    bool aBelowB;
    bool equal;
};

class FirmwareVersionOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P (FirmwareVersionOrder, ComparesAsOneNumber)
{
    // Every case fits packing major, minor and patch, one byte each, into one number: 1.255.255 is
    // 0x01FFFF, below 2.0.0 at 0x020000.
    const auto& c = GetParam();
    EXPECT_EQ (c.a < c.b, c.aBelowB) << c.a.toString() << " vs " << c.b.toString();
    EXPECT_EQ (c.a == c.b, c.equal);
    EXPECT_EQ (c.a != c.b, !c.equal);
    EXPECT_EQ (c.a >= c.b, !c.aBelowB);
}

INSTANTIATE_TEST_SUITE_P (Versions,
                          FirmwareVersionOrder,
                          ::testing::Values (OrderCase{"patchBelow", {1, 6, 7}, {1, 6, 8}, true, false},
                                             OrderCase{"same", {1, 6, 8}, {1, 6, 8}, false, true},
                                             OrderCase{"minorBelow", {1, 6, 8}, {1, 7, 0}, true, false},
                                             OrderCase{"majorBelow", {1, 7, 0}, {2, 0, 0}, true, false},
                                             OrderCase{
                                                 "highestMinorBelowNextMajor", {1, 255, 255}, {2, 0, 0}, true, false},
                                             OrderCase{"majorAbove", {2, 0, 0}, {1, 9, 9}, false, false},
                                             // an unread version is below nothing, not even the highest real one
                                             OrderCase{"unreadNotBelowTheHighest", {}, {254, 255, 255}, false, false},
                                             OrderCase{"unreadNotBelowTheMinimum", {}, {1, 6, 8}, false, false},
                                             OrderCase{"belowUnread", {1, 6, 8}, {}, true, false},
                                             OrderCase{"bothUnread", {}, {}, false, true}),
                          CaseName());

TEST (FirmwareVersion, DefaultMeansUnknown)
{
    const FirmwareVersion unknown;
    // 0xFFFFFF lies above every other packed version, which is why an unread version is below
    // none.
    EXPECT_EQ (unknown.toNumber(), 0xFFFFFFu);
    EXPECT_EQ (unknown.toString(), "255.255.255");
}

TEST (FirmwareVersion, DecodesTheUsbReleaseNumber)
{
    struct Case
    {
        juce::uint16 releaseNumber;
        const char* text;
    };

    // The high byte gives the first part, and each nibble of the low byte gives the next two:
    // 0x12AB reads as 0x12 = 18, 0xA = 10 and 0xB = 11.
    for (auto c : {Case{0x0168, "1.6.8"}, Case{0x0100, "1.0.0"}, Case{0x12AB, "18.10.11"}, Case{0xFFFF, "255.15.15"}})
        EXPECT_EQ (FirmwareVersion::fromReleaseNumber (c.releaseNumber).toString(), c.text) << c.releaseNumber;
}
} // namespace
