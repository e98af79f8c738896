/*
 * Checks SampleRateRatio, which converts sample counts between a file's rate and the rate
 * delivered to playback. The table cases show that it works in integers on rates rounded to whole
 * hertz, drops parts of a sample, copes with products past 64 bits, and gives zero when either
 * rate is zero. The plain tests cover the speed handed to the resampler and where inside a file
 * sample a delivered sample falls.
 */
#include "audio/streams/SampleRateRatio.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
struct RatioCase
{
    const char* name;
    double fileRate;
    double deliveredRate;
    std::uint64_t fileSamples;
    std::uint64_t delivered;  // toDelivered (fileSamples)
    std::uint64_t backToFile; // toFile (delivered)
};

class SampleRateRatioConversions : public ::testing::TestWithParam<RatioCase>
{
};
} // namespace

TEST_P (SampleRateRatioConversions, AreExactInIntegers)
{
    const auto& c = GetParam();
    const SampleRateRatio ratio (c.fileRate, c.deliveredRate);

    // The conversion runs one way, and then the rounded result is converted back.
    EXPECT_EQ (ratio.toDelivered (c.fileSamples), c.delivered);
    EXPECT_EQ (ratio.toFile (c.delivered), c.backToFile);
}

// 48000/44100 reduces to 160/147, so 96000 * 147 / 160 = 88200 exactly. One file sample gives
// 147/160 of a delivered sample, dropped to 0. Upsampling gives 160/147, so 1 becomes 1 but
// converts back to 0. 9e18 * 147 is past 2^64, yet the result is exact. Rates are rounded, not
// truncated: 44099.9 counts as 44100.
INSTANTIATE_TEST_SUITE_P (Rates,
                          SampleRateRatioConversions,
                          ::testing::Values (
                              // A division by the rounded double ratio gives 88199 here.
                              RatioCase{"twoSecondsAt48kOn44k1", 48000.0, 44100.0, 96000, 88200, 96000},
                              RatioCase{"twoSecondsAt44k1On48k", 44100.0, 48000.0, 88200, 96000, 88200},
                              RatioCase{"anHourAt48kOn44k1", 48000.0, 44100.0, 172800000, 158760000, 172800000},
                              RatioCase{"partsOfASampleAreDropped", 48000.0, 44100.0, 1, 0, 0},
                              RatioCase{"upsamplingTruncatesBack", 44100.0, 48000.0, 1, 1, 0},
                              RatioCase{"equalRatesPassUnchanged", 48000.0, 48000.0, 123457, 123457, 123457},
                              RatioCase{"productsBeyond64Bits",
                                        48000.0,
                                        44100.0,
                                        9000000000000000000ull,
                                        8268750000000000000ull,
                                        9000000000000000000ull},
                              RatioCase{"ratesAreTakenInWholeHertz", 48000.2, 44099.9, 96000, 88200, 96000},
                              RatioCase{"noFileRateGivesNothing", 0.0, 44100.0, 96000, 0, 0},
                              RatioCase{"noDeliveredRateGivesNothing", 48000.0, 0.0, 96000, 0, 0}),
                          CaseName());

TEST (SampleRateRatio, TellsTheResamplerItsExactSpeed)
{
    // The speed is the reduced ratio, 160/147, computed from whole-hertz integers.
    EXPECT_DOUBLE_EQ (SampleRateRatio (48000.0, 44100.0).getFileSamplesPerDeliveredSample(), 160.0 / 147.0);
    EXPECT_TRUE (SampleRateRatio (44100.0, 44100.0).isUnity());
    // A negative rate makes the ratio invalid, and its speed reads as 0.
    EXPECT_FALSE (SampleRateRatio (-1.0, 44100.0).isValid());
    EXPECT_EQ (SampleRateRatio (-1.0, 44100.0).getFileSamplesPerDeliveredSample(), 0.0);
}

TEST (SampleRateRatio, SaysWhereInItsFileSampleADeliveredSampleLies)
{
    const SampleRateRatio down (48000.0, 44100.0), up (44100.0, 48000.0);

    // The fraction is the remainder of delivered * 160 divided by 147, over 147. Here 1 * 160 =
    // 147 + 13.
    EXPECT_DOUBLE_EQ (down.getFileSampleFraction (1), 13.0 / 147.0);
    // 12345 * 160 = 1975200 = 13436 * 147 + 108.
    EXPECT_DOUBLE_EQ (down.getFileSampleFraction (12345), 108.0 / 147.0);
    EXPECT_EQ (down.getFileSampleFraction (147), 0.0);
    EXPECT_DOUBLE_EQ (down.getFileSampleFraction (9000000000000000001ull), 88.0 / 147.0); // beyond 64-bit products
    // Upward the ratio is 147/160: 777 * 147 = 114219 = 713 * 160 + 139.
    EXPECT_DOUBLE_EQ (up.getFileSampleFraction (777), 139.0 / 160.0);
    EXPECT_EQ (SampleRateRatio (44100.0, 44100.0).getFileSampleFraction (12345), 0.0);
    EXPECT_EQ (SampleRateRatio (0.0, 44100.0).getFileSampleFraction (12345), 0.0);
}
