/*
 * Checks CircularAudioBuffer, a multichannel ring of float samples, through writes and reads of
 * AudioBuffer blocks. Writes keep only what fits, and reads return ready samples in order,
 * silencing the rest of the block. A ring of capacity N holds at most N - 1 samples, and changing
 * the channel count drops what is stored. When block and ring channel counts differ, channels are
 * mixed pairwise with gains. Ramps that differ per sample, negated on odd channels, show which
 * slot and channel each sample came from.
 */
#include "audio/streams/CircularAudioBuffer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A block whose sample i of channel c is first + i, negated on odd channels. */
juce::AudioBuffer<float> makeRamp (int numChannels, int numSamples, float first)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, (c % 2 == 0 ? 1.0f : -1.0f) * (first + (float) i));

    return block;
}

// ASSERT returns from this helper at the first mismatch and reports its channel and index.
void expectRamp (const juce::AudioBuffer<float>& block, int channel, int start, int count, float first)
{
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (block.getSample (channel, start + i), (channel % 2 == 0 ? 1.0f : -1.0f) * (first + (float) i))
            << "channel " << channel << " sample " << start + i;
}
} // namespace

TEST (CircularAudioBuffer, AWrappedWriteIsReadBackInOrder)
{
    CircularAudioBuffer ring (8, 2);
    auto block = makeRamp (2, 5, 1.0f);
    ring.write (block);
    ring.read (block); // read index now at slot 5

    // The first five slots are consumed, so these six samples fill slots 5 to 7 and wrap to 0 to
    // 2.
    auto wrapping = makeRamp (2, 6, 100.0f); // slots 5, 6, 7 and then 0, 1, 2
    ring.write (wrapping);
    EXPECT_EQ (ring.getNumReady(), 6);
    // Capacity 8 leaves one slot unused, so 6 ready samples leave 1 free.
    EXPECT_EQ (ring.getFreeSpace(), 1);

    juce::AudioBuffer<float> out (2, 6);
    ring.read (out);
    expectRamp (out, 0, 0, 6, 100.0f);
    expectRamp (out, 1, 0, 6, 100.0f);
    EXPECT_EQ (ring.getNumReady(), 0);
}

TEST (CircularAudioBuffer, AWriteTakesOnlyTheFreeSpace)
{
    CircularAudioBuffer ring (4096, 1);
    ring.write (makeRamp (1, 2000, 0.0f));
    // Only 2095 of the 4095 usable slots remain, so the rest of this 3000-sample block is dropped.
    ring.write (makeRamp (1, 3000, 2000.0f));

    EXPECT_EQ (ring.getNumReady(), 4095);
    EXPECT_EQ (ring.getFreeSpace(), 0);

    juce::AudioBuffer<float> out (1, 4095);
    ring.read (out);
    expectRamp (out, 0, 0, 4095, 0.0f); // 2000 and then the first 2095 of the second block
}

TEST (CircularAudioBuffer, AReadLongerThanTheReadySamplesEndsInSilence)
{
    CircularAudioBuffer ring (4096, 1);
    ring.write (makeRamp (1, 500, 1.0f));

    // Pre-filled so that the silenced tail shows the read overwrote it rather than leaving it.
    auto out = makeRamp (1, 1024, 9000.0f); // stale contents must not survive
    ring.read (out);

    expectRamp (out, 0, 0, 500, 1.0f);
    EXPECT_EQ (out.getMagnitude (0, 500, 524), 0.0f);
    EXPECT_EQ (ring.getNumReady(), 0);
}

TEST (CircularAudioBuffer, ChangingTheChannelCountEmptiesTheRing)
{
    CircularAudioBuffer ring (64, 1);
    ring.write (makeRamp (1, 10, 1.0f));
    // Drops the 10 stored samples.
    ring.setNumChannels (2);

    EXPECT_EQ (ring.getNumChannels(), 2);
    EXPECT_EQ (ring.getNumReady(), 0);
    EXPECT_EQ (ring.getFreeSpace(), 63);

    // Fills all 63 usable slots of the 64-slot ring.
    ring.write (makeRamp (2, 63, 1.0f));
    juce::AudioBuffer<float> out (2, 63);
    ring.read (out);
    expectRamp (out, 1, 0, 63, 1.0f);
}

namespace
{
struct ChannelCase
{
    const char* name;
    int ringChannels;
    std::vector<float> written; // one constant per written channel
    std::vector<float> read;    // what each channel of the read block holds
};

class CircularAudioBufferChannels : public ::testing::TestWithParam<ChannelCase>
{
};
} // namespace

// Each row fills every written channel with a constant and reads 10 samples into a block of the
// read channel count.
TEST_P (CircularAudioBufferChannels, PairsChannelsWithTheirGains)
{
    const auto& c = GetParam();
    CircularAudioBuffer ring (16, c.ringChannels);

    juce::AudioBuffer<float> in ((int) c.written.size(), 10);
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (in.getWritePointer (ch), c.written[(size_t) ch], 10);

    ring.write (in);

    juce::AudioBuffer<float> out ((int) c.read.size(), 10);
    ring.read (out);

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < 10; ++i)
            ASSERT_FLOAT_EQ (out.getSample (ch, i), c.read[(size_t) ch]) << "channel " << ch;
}

// Mono into a stereo ring halves the level; stereo into mono averages 0.25 and 0.75 to 0.5. Three
// ring channels into stereo give 0.3 * 2/3 = 0.2 and (0.6 + 0.9) * 2/3 = 1.0.
INSTANTIATE_TEST_SUITE_P (
    Pairs,
    CircularAudioBufferChannels,
    ::testing::Values (ChannelCase{"stereoToStereo", 2, {0.25f, -0.5f}, {0.25f, -0.5f}},
                       ChannelCase{"stereoRingToMonoBlockAverages", 2, {0.25f, 0.75f}, {0.5f}},
                       ChannelCase{"monoRingToStereoBlockAtFullLevel", 1, {0.5f}, {0.5f, 0.5f}},
                       ChannelCase{"monoWrittenIntoStereoRingAtHalfLevel", 2, {0.5f}, {0.25f, 0.25f}},
                       ChannelCase{"stereoWrittenIntoMonoRingAverages", 1, {0.25f, 0.75f}, {0.5f}},
                       // pairs (0,0) (1,1) (2,1) at 2/3: the last block channel takes the last two ring channels
                       ChannelCase{"threeChannelRingToStereoBlock", 3, {0.3f, 0.6f, 0.9f}, {0.2f, 1.0f}}),
    CaseName());
