/*
 * Checks that ExactPcmWriter, wrapped round JUCE's WAV writer, stores floats as the integer steps
 * that JUCE's readers turn back into the same floats, at 8, 16 and 24 bits. roundTrip writes
 * through it into memory and reads the words back as steps. One test sends each step's exact float
 * and expects every step back; the other sends values between steps, out of range, infinite or NaN
 * and expects them rounded and clipped.
 */
#include "audio/formats/ExactPcmWriter.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** Writes the floats through the writer into a WAV file of the depth in memory, and reads them
    back as JUCE's reader gives integers: each step in the word's top bits. */
std::vector<int> roundTrip (const std::vector<float>& samples, int bitsPerSample)
{
    juce::MemoryBlock file;
    juce::WavAudioFormat wav;
    {
        std::unique_ptr<juce::AudioFormatWriter> pcm (
            wav.createWriterFor (new juce::MemoryOutputStream (file, false), 48000.0, 1, bitsPerSample, {}, 0));
        EXPECT_NE (pcm, nullptr);
        ExactPcmWriter writer (std::move (pcm));
        // JUCE channel pointer arrays end with a null pointer.
        const float* channels[] = {samples.data(), nullptr};
        EXPECT_TRUE (writer.writeFromFloatArrays (channels, 1, (int) samples.size()));
    }

    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (file, false), true));
    std::vector<int> words (samples.size());
    int* destination[] = {words.data()};
    EXPECT_NE (reader, nullptr);
    EXPECT_TRUE (reader->read (destination, 1, 0, (int) words.size(), false));

    // JUCE's integer reads are left-justified in 32 bits, so an arithmetic right shift by 32 −
    // bits gives the step: at 16 bits, step 1 reads as 0x10000 and shifts back to 1.
    for (auto& word : words)
        word >>= 32 - bitsPerSample;

    return words;
}

struct DepthCase
{
    const char* name;
    int bitsPerSample;
};

void PrintTo (const DepthCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExactPcmWriterDepth : public ::testing::TestWithParam<DepthCase>
{
};
} // namespace

TEST_P (ExactPcmWriterDepth, KeepsEverySampleOfItsDepth)
{
    const auto bits = GetParam().bitsPerSample;
    // At 16 bits top is 32767 and bottom −32768.
    const auto top = (1 << (bits - 1)) - 1, bottom = -top - 1;
    std::vector<int> steps{bottom, bottom + 1, -1, 0, 1, top / 2, top / 2 + 1, -top / 2 - 1, top - 1, top};
    juce::Random random (bits);

    // Masking with top and doubling gives an even offset from 0 to 2 × top, and odd i adds 1, so
    // values reach from bottom to top with both parities. The seed is the depth, so every run sees
    // the same values.
    for (int i = 0; i < 10000; ++i)
        steps.push_back (bottom + (int) (random.nextInt64() & top) * 2 + (i & 1));

    std::vector<float> samples;

    for (auto step : steps)
        samples.push_back ((float) std::ldexp ((double) step, 1 - bits)); // as JUCE's readers scale them

    EXPECT_EQ (roundTrip (samples, bits), steps);
}

TEST_P (ExactPcmWriterDepth, RoundsOtherSamplesToTheNearestStepInsideTheRange)
{
    const auto bits = GetParam().bitsPerSample;
    const auto top = (1 << (bits - 1)) - 1;
    const auto scale = [bits] (double steps) { return (float) std::ldexp (steps, 1 - bits); };
    const std::vector<float> samples{scale (10.4),
                                     scale (10.6),
                                     scale (-10.4),
                                     scale (-10.6),
                                     1.0f,
                                     2.0f,
                                     -1.5f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};

    // 10.4 and 10.6 steps round to 10 and 11, and likewise below zero. 1.0 is one step past top
    // and, like 2.0 and +infinity, clips to top; −1.5 and −infinity clip to bottom; NaN becomes 0.
    EXPECT_EQ (roundTrip (samples, bits), (std::vector<int>{10, 11, -10, -11, top, top, -top - 1, top, -top - 1, 0}));
}

INSTANTIATE_TEST_SUITE_P (Depths,
                          ExactPcmWriterDepth,
                          ::testing::Values (DepthCase{"eightBit", 8},
                                             DepthCase{"sixteenBit", 16},
                                             DepthCase{"twentyFourBit", 24}),
                          CaseName());
