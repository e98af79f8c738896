/*
 * Checks FileInputAudioStream, which reads an audio file on a background TimeSliceThread into a
 * ring, resampling from the file's rate to the consumer's, and lets the consumer read whatever is
 * ready. The fixture never starts that thread: each test runs useTimeSlice itself through slice,
 * and reads with readAll or readToEnd, so fills, deliveries and seeks happen in a fixed order.
 * Files are WAVs of the index signal, whose values tell the position they came from, or synthetic
 * files that can be constant, square, very long, oddly described, or made to fail or block on a
 * read. The checks cover what becomes ready, the lengths reported and each slice's answer: a wait
 * in ms, 100 when idle, -1 to leave the thread.
 */
#include "audio/streams/FileInputAudioStream.h"
#include "support/CaseName.h"
#include "support/fixtures/SyntheticAudioFormat.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <future>
#include <thread>

namespace
{
using Pacing = FileInputAudioStream::Pacing;
using Queued = FileInputAudioStream::Queued;

class FileInputAudioStreamTest : public ::testing::Test
{
protected:
    FileInputAudioStreamTest()
    {
        // WAV is the manager's default format. The manager owns the synthetic format; synth keeps
        // a plain pointer to it for the gate test.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (synth = new SyntheticAudioFormat(), false);
    }

    juce::String writeWav (const juce::AudioBuffer<float>& samples, double rate, const char* name = "take.wav")
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (TestWavFile::write (file, samples, rate));
        return file.getFullPathName();
    }

    juce::String writeSynth (const SyntheticAudioFormat::Description& d, const char* name = "take.synth")
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (SyntheticAudioFormat::write (file, d));
        return file.getFullPathName();
    }

    /** A synthetic file of a constant signal. */
    static SyntheticAudioFormat::Description describe (double rate, int numChannels, juce::int64 length)
    {
        SyntheticAudioFormat::Description d;
        d.sampleRate = rate;
        d.numChannels = numChannels;
        d.length = length;
        return d;
    }

    std::unique_ptr<FileInputAudioStream>
    open (const juce::String& path, double rate, std::uint64_t block, Pacing pacing = Pacing::RealTime)
    {
        auto stream = std::make_unique<FileInputAudioStream> (thread, formats, pacing);
        stream->blockSize.set (block);
        stream->sampleRate.set (rate);
        stream->file.set (path);
        return stream;
    }

    /** One slice of the background thread's work, run here. */
    static int slice (FileInputAudioStream& stream)
    {
        // JUCE declares useTimeSlice public in TimeSliceClient, so the cast reaches it here. Its
        // answer is the wait in ms before the next slice, and a negative answer removes the client
        // from the thread.
        return static_cast<juce::TimeSliceClient&> (stream).useTimeSlice();
    }

    /** Reads every ready sample of the first channel. */
    static std::vector<float> readAll (FileInputAudioStream& stream)
    {
        // The buffer is sized to what is ready, so one read takes all of it.
        juce::AudioBuffer<float> block (1, (int) stream.getNumReady());
        stream.read (block);
        return {block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples()};
    }

    /** Runs slices and reads until the stream is exhausted and empty; returns the first channel. */
    static std::vector<float> readToEnd (FileInputAudioStream& stream)
    {
        std::vector<float> all;

        // The guard ends the loop after 100000 slices, so a stream that never ends fails the test
        // instead of hanging it.
        for (int guard = 0; guard < 100000 && !(stream.isExhausted() && stream.getNumReady() == 0); ++guard)
        {
            slice (stream);
            const auto part = readAll (stream);
            all.insert (all.end(), part.begin(), part.end());
        }

        return all;
    }

    static void expectIndexSignal (const std::vector<float>& samples, size_t from, size_t count, juce::int64 firstIndex)
    {
        // An ASSERT in this helper returns only from the helper; callers carry on after a failure.
        ASSERT_GE (samples.size(), from + count);

        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ (samples[from + i], TestWavFile::indexSignal (firstIndex + (juce::int64) i, 0))
                << "at " << from + i;
    }

    TestWavFile::TemporaryFolder folder;
    juce::AudioFormatManager formats;
    SyntheticAudioFormat* synth = nullptr;
    juce::TimeSliceThread thread{"Test Background"}; // never started: the tests run the slices
};

SyntheticAudioFormat::Description longConstant (double rate = 48000.0)
{
    SyntheticAudioFormat::Description d;
    d.sampleRate = rate;
    // Ten million samples is far more than any test that uses it reads, so the stream never
    // reaches its end there.
    d.length = 10000000;
    return d;
}
} // namespace

struct RingCase
{
    std::uint64_t blockSize;
    int ringSize;
};

class FileInputAudioStreamRing : public FileInputAudioStreamTest, public ::testing::WithParamInterface<RingCase>
{
};

TEST_P (FileInputAudioStreamRing, HoldsFourBlocksOrAtLeast1024AndDeliversHalf)
{
    const auto c = GetParam();
    // A delivery is half the ring. A block of 1024 gives a 4096 ring and 2048-sample deliveries.
    // For a block of 100, four blocks would be under 1024, and the ring is 1100 instead.
    const auto half = c.ringSize / 2;
    auto stream = open (writeSynth (longConstant()), 48000.0, c.blockSize);

    slice (*stream);
    EXPECT_EQ (stream->getNumReady(), half);
    slice (*stream); // the second delivery does not fit yet
    EXPECT_EQ (stream->getNumReady(), half);

    juce::AudioBuffer<float> one (1, 1);
    stream->read (one);
    slice (*stream); // now it does, and fills the ring
    // The ring holds one sample fewer than its size: after one of the first 2048 is read, 2047 +
    // 2048 = 4095 are ready in a 4096 ring, which is why half a ring free was not yet enough.
    EXPECT_EQ (stream->getNumReady(), c.ringSize - 1);
}

INSTANTIATE_TEST_SUITE_P (
    BlockSizes,
    FileInputAudioStreamRing,
    ::testing::Values (RingCase{1024, 4096}, RingCase{440, 1760}, RingCase{100, 1100}, RingCase{32768, 131072}),
    [] (const auto& info) { return "block" + std::to_string (info.param.blockSize); });

TEST_F (FileInputAudioStreamTest, AShortFileGivesOnePaddedDeliveryAndThenNothing)
{
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (1, 1000), 48000.0), 48000.0, 1024);

    // A slice that delivered answers a 10 ms wait.
    EXPECT_EQ (slice (*stream), 10);
    EXPECT_EQ (stream->getNumReady(), 2048);
    EXPECT_EQ (slice (*stream), 100); // at its end: idle
    EXPECT_TRUE (stream->isExhausted());

    const auto samples = readAll (*stream);
    ASSERT_EQ (samples.size(), 2048u);
    expectIndexSignal (samples, 0, 1000, 0);
    // The 1000 file samples are padded with 1048 zeros to fill the 2048-sample delivery.
    EXPECT_EQ (std::count (samples.begin() + 1000, samples.end(), 0.0f), 1048);

    // Once the padded delivery has been read, nothing more is made.
    slice (*stream);
    EXPECT_EQ (stream->getNumReady(), 0);
}

struct LengthCase
{
    const char* name;
    double fileRate;
    double deliveredRate;
    std::uint64_t blockSize;
    juce::int64 fileLength;
    std::uint64_t deliveredLength;
    size_t deliveredInAll; // whole deliveries up to the length
};

class FileInputAudioStreamLength : public FileInputAudioStreamTest, public ::testing::WithParamInterface<LengthCase>
{
};

TEST_P (FileInputAudioStreamLength, IsExactAndDeliveredInWholeDeliveries)
{
    const auto& c = GetParam();
    auto stream = open (writeSynth (describe (c.fileRate, 1, c.fileLength)), c.deliveredRate, c.blockSize);

    // The file length stays in file samples; the delivered length scales it by the rates, so 96000
    // × 44100 / 48000 = 88200.
    EXPECT_EQ (stream->getLengthInSamples(), (std::uint64_t) c.fileLength);
    EXPECT_EQ (stream->getLengthInDeliveredSamples(), c.deliveredLength);
    EXPECT_EQ (readToEnd (*stream).size(), c.deliveredInAll);
}

// Deliveries are twice the block, and the last one is padded: 88200 samples in deliveries of 1024
// take 87; 96000 in 2048s take 47; a block of 100 gives 550-sample deliveries, and 96000 takes
// 175.
INSTANTIATE_TEST_SUITE_P (Rates,
                          FileInputAudioStreamLength,
                          ::testing::Values (LengthCase{"at48kOn44k1", 48000.0, 44100.0, 512, 96000, 88200, 87 * 1024},
                                             LengthCase{"at44k1On48k", 44100.0, 48000.0, 1024, 88200, 96000, 47 * 2048},
                                             LengthCase{"at48kOn48k", 48000.0, 48000.0, 100, 96000, 96000, 175 * 550},
                                             LengthCase{"empty", 48000.0, 44100.0, 1024, 0, 0, 0}),
                          CaseName());

TEST_F (FileInputAudioStreamTest, ResamplesASineToTheDeliveredRate)
{
    constexpr double frequency = 1000.0, fileRate = 48000.0, rate = 44100.0;
    juce::AudioBuffer<float> sine (1, 48000);
    for (int i = 0; i < sine.getNumSamples(); ++i)
        sine.setSample (0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * i / fileRate)));

    auto stream = open (writeWav (sine, fileRate), rate, 512);
    const auto samples = readToEnd (*stream);
    // 44100 delivered samples, padded to 44 deliveries of 1024.
    ASSERT_EQ (samples.size(), 44u * 1024u);

    // The same sine at the new rate, on time.
    double worst = 0.0;
    // The first 100 samples are left out because near the start the interpolator's neighbours
    // reach before the file, where there is silence; the check stops short of the file's end at
    // 44100.
    for (size_t j = 100; j < 44000; ++j)
    {
        const auto expected = 0.5 * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) j / rate);
        worst = std::max (worst, std::abs (samples[j] - expected));
    }

    EXPECT_LT (worst, 1.0e-5);
    // No sample beyond 44110 is above zero: past the file's end and the interpolator's reach, the
    // delivery is silence.
    EXPECT_EQ (*std::max_element (samples.begin() + 44110, samples.end()), 0.0f); // padded with silence
}

namespace
{
struct TimingCase
{
    const char* name;
    double fileRate;
    double deliveredRate;
    std::uint64_t blockSize;
    std::uint64_t seekTo; // delivered sample
    Queued queuedAtSeek;
};

// Prints only the name, so gtest shows it for a failing parameter instead of the struct's bytes.
void PrintTo (const TimingCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileInputAudioStreamTiming : public FileInputAudioStreamTest, public ::testing::WithParamInterface<TimingCase>
{
};
} // namespace

TEST_P (FileInputAudioStreamTiming, DeliveredSampleNIsTheFileAtNTimesTheSpeed)
{
    // The index signal is linear up to 65536, where the interpolator reproduces it: every
    // delivered sample tells the file position it came from.
    const auto& c = GetParam();
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (1, 60000), c.fileRate), c.deliveredRate, c.blockSize);
    slice (*stream); // one delivery queued
    slice (*stream); // the next one read, waiting for room
    // After two slices one delivery is ready and a second has been read and is waiting, so a kept
    // queue puts twice the ready count before the seek's samples.
    const auto queued = c.queuedAtSeek == Queued::Flush ? 0 : 2 * (size_t) stream->getNumReady();

    stream->setPosition (c.seekTo, c.queuedAtSeek);
    const auto samples = readToEnd (*stream);
    const auto speed = c.fileRate / c.deliveredRate;
    ASSERT_GT (samples.size(), queued + 5000);

    for (size_t j = 0; j < queued; ++j)
        ASSERT_NEAR (samples[j] * 131072.0, (double) j * speed + 1.0, 0.01) << "queued sample " << j;

    for (size_t j = 0; j < 5000; ++j)
    {
        // Before the file's first sample there is silence, not the line: positions whose
        // neighbours reach back there are left out, but for the first sample itself.
        const auto position = (double) (c.seekTo + j) * speed;

        if (position == 0.0 || position >= 2.0)
        {
            ASSERT_NEAR (samples[queued + j] * 131072.0, position + 1.0, 0.01) << "delivered sample " << c.seekTo + j;
        }
    }
}

// downToTheFirstFileSamples seeks to delivered sample 2, file position 2 × 48000 / 44100 ≈ 2.18,
// the first position after 0 that the check takes.
INSTANTIATE_TEST_SUITE_P (
    Rates,
    FileInputAudioStreamTiming,
    ::testing::Values (TimingCase{"downFromTheStart", 48000.0, 44100.0, 512, 0, Queued::Flush},
                       TimingCase{"upFromTheStart", 44100.0, 48000.0, 512, 0, Queued::Flush},
                       TimingCase{"downAfterAFlushingSeek", 48000.0, 44100.0, 32768, 12345, Queued::Flush},
                       TimingCase{"upAfterAFlushingSeek", 44100.0, 48000.0, 1024, 777, Queued::Flush},
                       TimingCase{"downAfterASeekBehindTheQueue", 48000.0, 44100.0, 256, 30001, Queued::Keep},
                       TimingCase{"upAfterASeekBehindTheQueue", 44100.0, 48000.0, 100, 20000, Queued::Keep},
                       TimingCase{"downToTheFirstFileSamples", 48000.0, 44100.0, 256, 2, Queued::Flush}),
    CaseName());

TEST_F (FileInputAudioStreamTest, AnHourAt48kOn44k1DoesNotDrift)
{
    // A square wave that turns every half second: its turns must stay 22050 delivered samples
    // apart to the end, whatever the deliveries' size.
    SyntheticAudioFormat::Description d;
    // 48000 × 3600 = 172,800,000 file samples, delivered at 44.1 kHz in 65536-sample deliveries
    // (twice the 32768 block).
    d.length = 48000LL * 3600;
    d.halfPeriod = 24000;
    auto stream = open (writeSynth (d), 44100.0, 32768, Pacing::Offline);
    ASSERT_EQ (stream->getLengthInDeliveredSamples(), 44100u * 3600u);

    juce::AudioBuffer<float> block (1, 65536);
    std::vector<double> turns;
    std::uint64_t delivered = 0;
    float previous = 0.5f;

    while (!(stream->isExhausted() && stream->getNumReady() == 0))
    {
        slice (*stream);
        const auto n = (int) stream->getNumReady();
        if (n == 0)
            continue;

        // A view of the first n samples of block, so each read fills a buffer of exactly the ready
        // size without allocating.
        juce::AudioBuffer<float> part (block.getArrayOfWritePointers(), 1, n);
        stream->read (part);

        for (int i = 0; i < n; ++i)
        {
            const auto sample = part.getSample (0, i);
            // A sign change marks a turn; any in the last 10 delivered samples, at the file's end,
            // is left out.
            if ((sample < 0.0f) != (previous < 0.0f) && delivered + (std::uint64_t) i < 44100u * 3600u - 10)
                turns.push_back ((double) (delivered + (std::uint64_t) i) - 1.0 + previous / (previous - sample));
            previous = sample;
        }

        delivered += (std::uint64_t) n;
    }

    // 158,760,000 delivered samples rounded up to whole 65536-sample deliveries.
    EXPECT_EQ (delivered, (44100u * 3600u + 65535u) / 65536u * 65536u);
    // 7200 half seconds give 7199 turns inside the hour; the one at its very end is not counted.
    ASSERT_EQ (turns.size(), 7199u);

    for (size_t k = 1; k < turns.size(); ++k)
        ASSERT_NEAR (turns[k] - turns[0], 22050.0 * (double) k, 0.5) << "turn " << k;
}

TEST_F (FileInputAudioStreamTest, ASeekWithoutFlushDeliversWhatWasQueuedFirst)
{
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (1, 20000), 48000.0), 48000.0, 256);
    slice (*stream); // samples 0..511 queued
    slice (*stream); // 512..1023 read, waiting for room

    stream->setPosition (10000, Queued::Keep);
    EXPECT_FALSE (stream->isExhausted());

    const auto all = readToEnd (*stream);
    expectIndexSignal (all, 0, 1024, 0);
    expectIndexSignal (all, 1024, 10000, 10000);
    // With 512-sample deliveries: 1024 queued before the seek, then the 10000 samples from 10000
    // to the end, padded to 20 deliveries, 10240.
    EXPECT_EQ (all.size(), 1024u + 10240u);
}

TEST_F (FileInputAudioStreamTest, ASeekWithFlushForgetsWhatWasQueued)
{
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (1, 20000), 48000.0), 48000.0, 256);
    slice (*stream);
    slice (*stream);

    stream->setPosition (10000, Queued::Flush);
    // A flush empties what was ready at once, before any slice runs.
    EXPECT_EQ (stream->getNumReady(), 0);

    const auto all = readToEnd (*stream);
    expectIndexSignal (all, 0, 10000, 10000);
}

TEST_F (FileInputAudioStreamTest, ASeekPastTheEndEndsTheStream)
{
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (1, 2000), 48000.0), 44100.0, 256);
    // Delivered sample 1000000 lies far beyond a 2000-sample file, so the stream ends at once and
    // the next slice idles.
    stream->setPosition (1000000, Queued::Flush);

    EXPECT_TRUE (stream->isExhausted());
    EXPECT_EQ (slice (*stream), 100);
    EXPECT_EQ (stream->getNumReady(), 0);
}

TEST_F (FileInputAudioStreamTest, ResetRewindsToTheStart)
{
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (1, 5000), 48000.0), 48000.0, 256);
    slice (*stream);
    readAll (*stream);
    slice (*stream);

    stream->reset();
    EXPECT_EQ (stream->getNumReady(), 0);
    slice (*stream);
    // The first delivery after the reset starts again from the file's first sample.
    expectIndexSignal (readAll (*stream), 0, 512, 0);
}

TEST_F (FileInputAudioStreamTest, ANewRateRebuildsTheRingAndRewinds)
{
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (1, 96000), 48000.0), 48000.0, 1024);
    slice (*stream);
    readAll (*stream);
    slice (*stream);

    // A new rate drops what was ready and rewinds. The ratio 48000 / 44100 reduces to 160 / 147,
    // and the delivered length becomes 96000 × 147 / 160 = 88200.
    stream->sampleRate.set (44100.0);
    EXPECT_EQ (stream->getNumReady(), 0);
    EXPECT_EQ (stream->getLengthInDeliveredSamples(), 88200u);
    EXPECT_DOUBLE_EQ (stream->getRateRatio(), 160.0 / 147.0);

    slice (*stream);
    const auto samples = readAll (*stream);
    ASSERT_EQ (samples.size(), 2048u);
    // Delivered sample 100 is file position 100 x 160/147; the signal is linear there.
    EXPECT_NEAR (samples[100], (100.0 * 160.0 / 147.0 + 1.0) / 131072.0, 1.0e-8);
}

TEST_F (FileInputAudioStreamTest, StaysSilentUntilItKnowsTheConsumersRate)
{
    // A rate of 0 means the consumer's rate is not yet known: the file is open, with its two
    // channels, but each slice idles.
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (2, 3000), 48000.0), 0.0, 1024);
    EXPECT_EQ (stream->getNumChannels(), 2);
    EXPECT_EQ (slice (*stream), 100);
    EXPECT_EQ (stream->getNumReady(), 0);

    auto block = TestWavFile::makeIndexSignal (2, 64);
    // The block starts non-silent, so a zero magnitude shows that read wrote silence into it
    // rather than leaving it.
    stream->read (block);
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);

    stream->sampleRate.set (48000.0);
    slice (*stream);
    EXPECT_EQ (stream->getNumReady(), 2048);
}

TEST_F (FileInputAudioStreamTest, AFileWithOtherChannelsReplacesTheOldOne)
{
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (2, 3000), 48000.0, "stereo.wav"), 48000.0, 256);
    slice (*stream);
    slice (*stream);

    // Changing file drops the queued stereo samples: everything read afterwards is the mono file
    // from its start.
    stream->file.set (writeWav (TestWavFile::makeIndexSignal (1, 3000), 48000.0, "mono.wav"));
    EXPECT_EQ (stream->getNumChannels(), 1);
    expectIndexSignal (readToEnd (*stream), 0, 3000, 0);
}

struct UnreadableCase
{
    const char* name;
    const char* fileName; // in the test folder; "" for an empty path
    const char* contents; // nullptr: do not create
};

class FileInputAudioStreamUnreadable : public FileInputAudioStreamTest,
                                       public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P (FileInputAudioStreamUnreadable, LeavesNoFileAndNoError)
{
    const auto& c = GetParam();
    juce::String path;

    if (*c.fileName != 0)
    {
        const auto file = folder.getChildFile (c.fileName);
        path = file.getFullPathName();
        if (c.contents != nullptr)
            file.replaceWithText (c.contents);
    }

    // A good file is opened first, so the test shows that an unreadable path replaces it rather
    // than being ignored.
    auto stream = open (writeWav (TestWavFile::makeIndexSignal (1, 3000), 48000.0), 48000.0, 256);
    stream->file.set (path);

    EXPECT_EQ (stream->getNumChannels(), 0);
    EXPECT_EQ (stream->getLengthInSamples(), 0u);
    // An unreadable file is not a read error; the flag is set by a read that fails later, as in
    // the failed-read test.
    EXPECT_FALSE (stream->hasReadError());
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_EQ (slice (*stream), 100);
    EXPECT_EQ (stream->getNumReady(), 0);
}

INSTANTIATE_TEST_SUITE_P (Paths,
                          FileInputAudioStreamUnreadable,
                          ::testing::Values (UnreadableCase{"empty", "", nullptr},
                                             UnreadableCase{"missing", "missing.wav", nullptr},
                                             UnreadableCase{"unknownExtension", "notes.txt", "hello"},
                                             UnreadableCase{"noExtension", "take", "hello"},
                                             UnreadableCase{"notAWav", "broken.wav", "RIFF but not really"}),
                          CaseName());

namespace
{
struct RefusedCase
{
    const char* name;
    double fileRate;
    int numChannels;
    double rate;
    std::uint64_t blockSize;
};

void PrintTo (const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileInputAudioStreamRefused : public FileInputAudioStreamTest, public ::testing::WithParamInterface<RefusedCase>
{
};
} // namespace

// A damaged header can claim a rate far beyond audio or hundreds of channels. The buffers the
// stream would need are worked out without overflowing and refused: it delivers nothing, as for
// a file it cannot read, and its consumer sees no length.
TEST_P (FileInputAudioStreamRefused, DeliversNothingWhenItsBuffersWouldNotFit)
{
    const auto& c = GetParam();
    auto stream = open (writeSynth (describe (c.fileRate, c.numChannels, 48000)), c.rate, c.blockSize, Pacing::Offline);

    // The delivered length reads 0, so a consumer sees nothing to play, and no read error is
    // raised because nothing was read.
    EXPECT_EQ (stream->getLengthInDeliveredSamples(), 0u);
    EXPECT_TRUE (stream->isExhausted());
    slice (*stream);
    EXPECT_EQ (stream->getNumReady(), 0);
    EXPECT_FALSE (stream->hasReadError());
}

INSTANTIATE_TEST_SUITE_P (
    Headers,
    FileInputAudioStreamRefused,
    ::testing::Values (RefusedCase{"TheExportersBlocksAtAGigahertzRate", 2683419520.0, 1, 48000.0, 32768},
                       RefusedCase{"ThePlayersBlocksAtAGigahertzRate", 2683419520.0, 1, 44100.0, 440},
                       RefusedCase{"HundredsOfChannelsForTheExporter", 48000.0, 400, 48000.0, 32768},
                       RefusedCase{"ThousandsOfChannelsForThePlayer", 48000.0, 5000, 48000.0, 1024}),
    CaseName());

TEST_F (FileInputAudioStreamTest, TheLargestBuffersOfARecordingAreMade)
{
    // Eight channels at 768 kHz, resampled to 44.1 kHz in the exporter's blocks.
    auto stream = open (writeSynth (describe (768000.0, 8, 48000)), 44100.0, 32768, Pacing::Offline);

    // 48000 file samples at 768 kHz are 48000 × 44100 / 768000 = 2756 delivered samples, rounded
    // down; one slice delivers them padded into a 65536-sample delivery.
    EXPECT_EQ (stream->getLengthInDeliveredSamples(), 48000u * 44100u / 768000u);
    slice (*stream);
    EXPECT_EQ (stream->getNumReady(), 65536);
}

TEST_F (FileInputAudioStreamTest, ARateWhoseBuffersWouldNotFitLeavesNothingToDeliver)
{
    auto stream = open (writeSynth (longConstant()), 48000.0, 1024);
    slice (*stream);
    ASSERT_EQ (stream->getNumReady(), 2048);
    readAll (*stream);

    stream->sampleRate.set (1.0); // 48000 file samples for every delivered one
    // The buffers for this ratio are refused, as in the refused cases, so the length reads 0
    // although the file holds ten million samples.
    EXPECT_EQ (stream->getLengthInDeliveredSamples(), 0u);
    EXPECT_TRUE (stream->isExhausted());
    slice (*stream);
    EXPECT_EQ (stream->getNumReady(), 0);
}

TEST_F (FileInputAudioStreamTest, AFolderIsNotAFile)
{
    folder.getChildFile ("folder.wav").createDirectory();
    auto stream = open (folder.getChildFile ("folder.wav").getFullPathName(), 48000.0, 256);

    EXPECT_EQ (stream->getNumChannels(), 0);
    // A path that names a directory is not opened, and the stream does not join the thread.
    EXPECT_FALSE (thread.contains (stream.get()));
}

TEST_F (FileInputAudioStreamTest, AFailedReadKeepsWhatIsQueuedAndStopsUntilANewFile)
{
    SyntheticAudioFormat::Description d;
    d.length = 100000;
    d.failFrom = 5000;
    // Sample 5000 lies inside the third delivery, 4096 to 6143, so the first two read and that one
    // fails.
    auto stream = open (writeSynth (d), 48000.0, 1024);

    slice (*stream); // 0..2047
    slice (*stream); // 2048..4095 waits for room
    readAll (*stream);
    slice (*stream);                 // delivers it
    EXPECT_EQ (slice (*stream), -1); // 4096.. fails: the thread drops the stream
    EXPECT_TRUE (stream->hasReadError());
    EXPECT_TRUE (stream->isExhausted());
    // The delivery queued before the failure stays readable.
    EXPECT_EQ (stream->getNumReady(), 2048);
    // Each later slice answers -1 as well, until the file changes.
    EXPECT_EQ (slice (*stream), -1);

    // A new file clears the error and puts the stream back on the thread.
    stream->file.set (writeSynth (longConstant(), "good.synth"));
    EXPECT_FALSE (stream->hasReadError());
    EXPECT_TRUE (thread.contains (stream.get()));
    slice (*stream);
    EXPECT_EQ (stream->getNumReady(), 2048);
}

TEST_F (FileInputAudioStreamTest, TheConsumerNeverWaitsForAFileRead)
{
    auto stream = open (writeSynth (longConstant()), 48000.0, 1024);
    slice (*stream);

    // With the gate closed the synthetic reader holds inside its next read, so the background
    // slice blocks there.
    synth->closeGate();
    auto background = std::async (std::launch::async, [&] { return slice (*stream); });
    ASSERT_TRUE (synth->waitForHeldRead (5000));

    // The background thread is inside a file read; the consumer still gets its samples.
    auto consumer = std::async (std::launch::async,
                                [&]
                                {
                                    juce::AudioBuffer<float> block (1, 1024);
                                    stream->read (block);
                                    return block.getSample (0, 1023);
                                });
    const auto answered = consumer.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    // The gate is opened and the background slice awaited before the assertion, since a failing
    // ASSERT returns at once and the futures' destructors would then wait on a blocked read.
    synth->openGate();
    background.wait();
    ASSERT_TRUE (answered);
    // The 1024 samples come from the 2048 queued before the gate closed; the constant file gives
    // 0.5.
    EXPECT_EQ (consumer.get(), 0.5f);
}

namespace
{
/** Notes when each slice starts and what it answered. */
class WatchedStream : public FileInputAudioStream
{
public:
    using FileInputAudioStream::FileInputAudioStream;

    struct Slice
    {
        double startMs;
        int answer;
    };

    /** Waits for the first slice (after `count` slices) that answered idle; returns its index. */
    size_t waitForIdleSlice (size_t count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        size_t found = 0;
        changed.wait_for (lock,
                          std::chrono::seconds (5),
                          [&]
                          {
                              // Scans from count for a slice that answered 100; on a 5-second
                              // timeout found ends at slices.size(), past the last recorded slice.
                              for (found = count; found < slices.size(); ++found)
                                  if (slices[found].answer == 100)
                                      return true;
                              return false;
                          });
        return found;
    }

    std::vector<Slice> waitForSlices (size_t count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Returns a copy taken under the lock, which may hold fewer than count slices if five
        // seconds pass.
        changed.wait_for (lock, std::chrono::seconds (5), [&] { return slices.size() >= count; });
        return slices;
    }

protected:
    // Times each slice from its start and records its answer under the mutex, then wakes any
    // waiter.
    int useTimeSlice() override
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto answer = FileInputAudioStream::useTimeSlice();
        {
            std::lock_guard<std::mutex> lock (mutex);
            slices.push_back ({start, answer});
        }
        changed.notify_all();
        return answer;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slice> slices;
};
} // namespace

TEST_F (FileInputAudioStreamTest, ARewindWakesAnIdleStreamAtOnce)
{
    // Real time: a stream at its end idles for 100 ms between slices; a reset must not wait for that.
    thread.startThread();
    WatchedStream stream (thread, formats, Pacing::RealTime);
    stream.blockSize.set (256);
    stream.sampleRate.set (48000.0);
    stream.file.set (writeWav (TestWavFile::makeIndexSignal (1, 300), 48000.0));

    // The 300-sample file ends within the first delivery, so the stream soon idles with a 100 ms
    // wait.
    const auto idle = stream.waitForIdleSlice (0);
    stream.reset();
    const auto slices = stream.waitForSlices (idle + 2);
    // The thread is stopped before the checks, which use only the copied list.
    thread.stopThread (5000);

    ASSERT_GT (slices.size(), idle + 1);
    // 80 ms is below the 100 ms idle wait, so the reset must have started the next slice early.
    EXPECT_LT (slices[idle + 1].startMs - slices[idle].startMs, 80.0);
    EXPECT_EQ (slices[idle + 1].answer, 2); // delivered the start again (half a 256-sample block at 48 kHz)
}
