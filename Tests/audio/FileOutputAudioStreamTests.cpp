/*
 * Tests for FileOutputAudioStream, which opens its output file when the file property is set and
 * takes its sample rate, channel count and block size from properties set beforehand. Blocks
 * passed to write go into a queue that a background TimeSliceThread empties into the file. Setting
 * an empty path or calling reset finishes the file. The fixture gives each test a temporary
 * folder, a format manager with the basic formats plus the LAME encoder, and a running thread that
 * TearDown stops. The tests cover queue capacity, draining, dropped blocks, refused targets, a
 * full disk and MP3 output.
 */
#include "audio/formats/LAMEEncoderAudioFormat.h"
#include "audio/streams/FileOutputAudioStream.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/ThreadHolder.h"
#include "support/fakes/FileSizeLimit.h"
#include "support/fixtures/ExternalDecoders.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

namespace
{
// A block whose every sample tells its frame and channel apart: frame i of channel c holds
// (i % 1000) / 2048 - c / 4, exact in 24 bits.
juce::AudioBuffer<float> rampBlock (int channels, int frames, int firstFrame)
{
    juce::AudioBuffer<float> block (channels, frames);

    // firstFrame lets consecutive blocks continue one ramp, which repeats every 1000 frames: a
    // block starting at frame 3000 opens with 0/2048 again, and frame 1500 of channel 1 is
    // 500/2048 - 0.25 = -0.005859375.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            block.setSample (c, i, (float) ((firstFrame + i) % 1000) / 2048.0f - (float) c / 4.0f);

    return block;
}

using ExternalDecoders::openWav;

class FileOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formats.registerBasicFormats();
        // The false argument leaves the default format as registerBasicFormats set it, and the
        // manager takes ownership of the raw pointer.
        formats.registerFormat (new zelk::LAMEEncoderAudioFormat(), false);
        thread.startThread();
    }

    void TearDown() override
    {
        // The exit flag is signalled before notify, so the woken thread sees it and leaves; the
        // wait is bounded at 10 seconds.
        thread.signalThreadShouldExit();
        thread.notify();
        thread.waitForThreadToExit (10000);
    }

    // Must run before file is set, because the stream opens with the settings it has at that
    // moment; the default block of 1000 gives the 8192-frame queue the other tests count on.
    void configure (FileOutputAudioStream& stream, int channels, std::uint64_t block = 1000) const
    {
        stream.sampleRate.set (48000.0);
        stream.numChannels.set ((std::uint64_t) channels);
        stream.blockSize.set (block);
    }

    juce::File child (const char* name) const { return folder.getChildFile (name); }

    TestWavFile::TemporaryFolder folder;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread{"Test Background"};
};

// blockSize is the configured block; capacity is the queue size in frames that it should produce.
struct QueueCase
{
    std::uint64_t blockSize;
    int capacity;
};

class FileOutputQueue : public FileOutputTest, public ::testing::WithParamInterface<QueueCase>
{
};
} // namespace

// Capacity is four blocks with a floor of 8192 frames: 4 × 32768 = 131072, while 4 × 1000 = 4000
// and a block of 0 both rise to 8192. Free space equals capacity because nothing has been queued
// yet.
TEST_P (FileOutputQueue, HoldsFourBlocksAndAtLeast8192)
{
    FileOutputAudioStream stream (thread, formats);
    configure (stream, 2, GetParam().blockSize);
    stream.file.set (child ("queue.wav").getFullPathName());

    EXPECT_TRUE (stream.isOpen());
    EXPECT_EQ (stream.getCapacity(), GetParam().capacity);
    EXPECT_EQ (stream.getFreeSpace(), GetParam().capacity);
}

INSTANTIATE_TEST_SUITE_P (Blocks,
                          FileOutputQueue,
                          ::testing::Values (QueueCase{32768, 131072}, QueueCase{1000, 8192}, QueueCase{0, 8192}),
                          [] (const auto& info) { return "block" + std::to_string (info.param.blockSize); });

TEST_F (FileOutputTest, ClosingWithSamplesQueuedWritesEverySample)
{
    const auto file = child ("queued.wav");
    FileOutputAudioStream stream (thread, formats);
    configure (stream, 2);
    stream.file.set (file.getFullPathName());
    ASSERT_TRUE (stream.isOpen());

    {
        // With the thread held, the writer cannot drain, so free space reflects exactly what was
        // written.
        ThreadHolder holder (thread); // nothing reaches the file while it holds the thread

        for (int i = 0; i < 8; ++i)
            stream.write (rampBlock (2, 1000, i * 1000));

        // Space is counted in frames, not samples: 8 blocks × 1000 frames leave 192 of 8192.
        EXPECT_EQ (stream.getFreeSpace(), 8192 - 8000);
        stream.file.set ({}); // finishes the file here, on this thread, with all 8000 samples
        EXPECT_FALSE (stream.isOpen());
        // A closed stream reports no room, so callers cannot queue into it.
        EXPECT_EQ (stream.getFreeSpace(), 0);
    }

    auto reader = openWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    ASSERT_EQ (reader->lengthInSamples, 8000);
    juce::AudioBuffer<float> back (2, 8000);
    ASSERT_TRUE (reader->read (&back, 0, 8000, 0, true, true));
    const auto expected = rampBlock (2, 8000, 0);

    // A stride of 37 covers many positions across both channels; exact float equality holds
    // because every ramp value fits in 24 bits.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8000; i += 37)
            ASSERT_FLOAT_EQ (back.getSample (c, i), expected.getSample (c, i)) << c << " " << i;
}

TEST_F (FileOutputTest, FreeSpaceComesBackAsTheWriterWrites)
{
    FileOutputAudioStream stream (thread, formats);
    configure (stream, 1);
    stream.file.set (child ("drain.wav").getFullPathName());

    stream.write (rampBlock (1, 3000, 0));
    stream.write (rampBlock (1, 3000, 3000));
    // Two 3000-frame blocks put 6000 frames in the queue, but the running writer may already have
    // taken some, so only the upper bound is fixed.
    EXPECT_LE (stream.getFreeSpace(), 8192);

    EXPECT_TRUE (MessagePump::runUntil ([&] { return stream.getFreeSpace() == 8192; }));

    stream.write (rampBlock (2, 9000, 0));           // more than the queue holds: dropped whole
    stream.write (juce::AudioBuffer<float> (0, 10)); // no channels: dropped
    // reset finishes the file, so the reader sees the 6000 frames written before and none from the
    // two dropped blocks.
    stream.reset();

    auto reader = openWav (child ("drain.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 6000);
    EXPECT_EQ (reader->numChannels, 1u);
}

TEST_F (FileOutputTest, AStereoFileRefusesAMonoBlock)
{
    FileOutputAudioStream stream (thread, formats);
    configure (stream, 2);
    stream.file.set (child ("stereo.wav").getFullPathName());
    // The one-channel block is refused against a two-channel configuration; only the 50 stereo
    // frames reach the file.
    stream.write (rampBlock (1, 100, 0));
    stream.write (rampBlock (2, 50, 0));
    stream.reset();

    auto reader = openWav (child ("stereo.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 50);
}

namespace
{
// Each case pairs a target file with settings that should keep the stream from opening.
struct ClosedCase
{
    const char* name;
    const char* fileName; // in the test's folder; "missing/" puts it in a folder that is not there
    int channels;
    double rate;
};

class FileOutputClosed : public FileOutputTest, public ::testing::WithParamInterface<ClosedCase>
{
};
} // namespace

TEST_P (FileOutputClosed, StaysClosedWithNoFreeSpace)
{
    const auto& c = GetParam();
    FileOutputAudioStream stream (thread, formats);

    // A first file was open: a second that fails must not keep its free space.
    configure (stream, 2);
    stream.file.set (child ("first.wav").getFullPathName());
    ASSERT_GT (stream.getFreeSpace(), 0);

    stream.sampleRate.set (c.rate);
    stream.numChannels.set ((std::uint64_t) c.channels);
    const auto target = folder.getChildFile (c.fileName);

    // For dotInFolderOnly the folder x.wav is created, so the refusal comes from the extensionless
    // name take and not from a missing folder.
    if (target.getParentDirectory().getFileName() == "x.wav")
    {
        ASSERT_TRUE (target.getParentDirectory().createDirectory()); // a '.' in a folder is no extension
    }
    stream.file.set (target.getFullPathName());

    EXPECT_FALSE (stream.isOpen());
    EXPECT_EQ (stream.getFreeSpace(), 0);
    EXPECT_FALSE (target.existsAsFile()); // nothing left behind

    auto first = openWav (child ("first.wav"));
    ASSERT_NE (first, nullptr); // finished when the second was set
    // The first file holds zero frames because nothing was written before the second path replaced
    // it.
    EXPECT_EQ (first->lengthInSamples, 0);
}

INSTANTIATE_TEST_SUITE_P (Refusals,
                          FileOutputClosed,
                          ::testing::Values (ClosedCase{"missingFolder", "missing/take.wav", 2, 48000.0},
                                             ClosedCase{"unknownExtension", "take.xyz", 2, 48000.0},
                                             ClosedCase{"noExtension", "take", 2, 48000.0},
                                             ClosedCase{"dotInFolderOnly", "x.wav/take", 2, 48000.0},
                                             ClosedCase{"noChannels", "take.wav", 0, 48000.0},
                                             ClosedCase{"rateZero", "take.wav", 2, 0.0},
                                             ClosedCase{"mp3ThreeChannels", "take.mp3", 3, 48000.0}),
                          CaseName());

TEST_F (FileOutputTest, AFullDiskIsReported)
{
    const auto file = child ("full.wav");
    FileOutputAudioStream stream (thread, formats);
    // A 32768 block gives a 131072-frame queue, so each 30000-frame block fits and is written
    // rather than dropped.
    configure (stream, 2, 32768);

    {
        FileSizeLimit limit (64 * 1024);
        // The test relies on the size limit being in force while the writes happen.
        ASSERT_TRUE (limit.isActive());
        stream.file.set (file.getFullPathName());
        ASSERT_TRUE (stream.isOpen());
        EXPECT_FALSE (stream.hasWriteFailed());

        for (int i = 0; i < 4; ++i)
            stream.write (rampBlock (2, 30000, 0)); // 4 × 180 kB of 24-bit stereo

        // reset runs inside the limit's scope so that every write meets the 64 KiB limit; the
        // failure flag is then read after the limit is lifted.
        stream.reset();
    }

    EXPECT_TRUE (stream.hasWriteFailed());
}

TEST_F (FileOutputTest, AnMp3FileDecodesToEverySample)
{
    const auto file = child ("take.mp3");
    FileOutputAudioStream stream (thread, formats);
    configure (stream, 2);
    stream.qualityIndex.set (3);
    stream.file.set (file.getFullPathName());

    for (int i = 0; i < 6; ++i)
    {
        // Each write waits for room because a block larger than the free space is dropped whole; 6
        // × 4000 frames make the 24000 checked after decoding.
        ASSERT_TRUE (MessagePump::runUntil ([&] { return stream.getFreeSpace() >= 4000; }));
        stream.write (rampBlock (2, 4000, i * 4000));
    }

    stream.reset();
    EXPECT_FALSE (stream.hasWriteFailed());

    const auto probe = ExternalDecoders::probe (file);
    // The probe expects 320000 bit/s for quality index 3.
    EXPECT_EQ (probe.bitRate, 320000);
    const auto decoded = ExternalDecoders::decodeMp3 (file);
    ASSERT_TRUE (decoded.ok);
    EXPECT_EQ (decoded.samples.getNumSamples(), 24000);
}
