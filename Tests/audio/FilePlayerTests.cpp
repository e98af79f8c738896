/*
 * Tests for FilePlayer, which reads a file on a TimeSliceThread into a queue and fills audio
 * callback blocks from it through getNextAudioBlock, while a juce::Timer publishes playing and
 * position. The fixture never starts the thread: decode runs the registered client's slices, pull
 * acts as one device callback, and tick calls the timer by hand, so each test controls the exact
 * order of reading, hearing and publishing. Lengths and positions are in device samples, with 48
 * kHz files resampled to the device rate. The tests cover ending, restarting, pausing, seeking,
 * rate changes, looping, replacing the file, mono output, fractions and unreadable files.
 */
#include "audio/playback/FilePlayer.h"
#include "support/CaseName.h"
#include "support/fixtures/SyntheticAudioFormat.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** A player on a background thread that never starts: the test runs its slices, pulls the
    device's blocks and ticks the timer itself. */
class FilePlayerTest : public ::testing::Test
{
protected:
    FilePlayerTest()
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new SyntheticAudioFormat(), false);
    }

    // The EXPECT form is used because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    juce::String writeWav (const juce::AudioBuffer<float>& samples, double rate, const char* name = "take.wav")
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (TestWavFile::write (file, samples, rate));
        return file.getFullPathName();
    }

    // Writes a synthetic file of the given rate and length; the later checks treat its samples as
    // a constant 0.5.
    juce::String writeConstant (double rate, juce::int64 length, const char* name = "take.synth")
    {
        SyntheticAudioFormat::Description d;
        d.sampleRate = rate;
        d.length = length;
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (SyntheticAudioFormat::write (file, d));
        return file.getFullPathName();
    }

    // Rate and block size are set before the path so the file is opened against the device
    // settings.
    void load (const juce::String& path, double deviceRate, std::uint64_t deviceBlock)
    {
        player.sampleRate.set (deviceRate);
        player.blockSize.set (deviceBlock);
        player.file.set (path);
    }

    /** The background thread's work up to a full ring. */
    void decode()
    {
        // getClient returns null until the player has registered a client, in which case nothing
        // is read.
        for (int i = 0; i < 4; ++i)
            if (auto* client = thread.getClient (0))
                client->useTimeSlice();
    }

    /** One device block, as the audio callback hands it over: silent, then filled by the player. */
    juce::AudioBuffer<float> pull (int numChannels = 1)
    {
        juce::AudioBuffer<float> block (numChannels, (int) player.blockSize.get());
        block.clear();
        player.getNextAudioBlock (block);
        return block;
    }

    // The call goes through juce::Timer, where timerCallback is declared public, whatever access
    // FilePlayer gives its override.
    void tick() { static_cast<juce::Timer&> (player).timerCallback(); }

    /** Plays in device time: the blocks of 50 ms between two ticks, until the player stops. */
    std::vector<float> playToEnd()
    {
        std::vector<float> heard;
        // The number of blocks that fill 50 ms, at least one: 0.05 × 44100 / 512 = 4.3 rounds to
        // 4, and 0.05 × 48000 / 100 = 24.
        const auto blocksPerTick =
            juce::jmax (1, juce::roundToInt (0.05 * player.sampleRate.get() / (double) player.blockSize.get()));
        player.play();

        // The first round always runs because playing is only published by a tick; 10000 ticks
        // bound a player that never stops.
        for (int ticks = 0; ticks < 10000 && (ticks == 0 || player.playing.get()); ++ticks)
        {
            for (int b = 0; b < blocksPerTick; ++b)
            {
                decode();
                const auto block = pull();
                heard.insert (heard.end(), block.getReadPointer (0), block.getReadPointer (0) + block.getNumSamples());
            }

            tick();
        }

        return heard;
    }

    static float firstSample (const juce::AudioBuffer<float>& block) { return block.getSample (0, 0); }

    /** The index signal is linear: each heard sample tells the file position it came from, which for device
        sample n of a 48 kHz file at 44.1 kHz is n x 48000 / 44100. */
    static void expectHeardAt44k1From (std::uint64_t deviceSample, const juce::AudioBuffer<float>& block)
    {
        // The check says heard value × 131072 equals the file position plus one: device sample 441
        // maps to file position 480 and should read 481, within 0.01.
        for (int i = 0; i < block.getNumSamples(); ++i)
            EXPECT_NEAR (block.getSample (0, i) * 131072.0,
                         (double) (deviceSample + (std::uint64_t) i) * 160.0 / 147.0 + 1.0,
                         0.01)
                << "device sample " << deviceSample + (std::uint64_t) i;
    }

    TestWavFile::TemporaryFolder folder;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread{"Test Background"};
    FilePlayer player{thread, formats};
};

struct EndCase
{
    const char* name;
    double deviceRate;
    std::uint64_t blockSize;
    juce::int64 fileLength; // at 48 kHz
    std::uint64_t length;   // at the device's rate
};

class FilePlayerEnd : public FilePlayerTest, public ::testing::WithParamInterface<EndCase>
{
};
} // namespace

TEST_P (FilePlayerEnd, StopsAtPositionZeroWhenTheFileIsOver)
{
    const auto& c = GetParam();
    load (writeConstant (48000.0, c.fileLength), c.deviceRate, c.blockSize);
    // Length is in device samples: 96000 frames at 48 kHz become 88200 at 44.1 kHz.
    ASSERT_EQ (player.getLengthInSamples(), c.length);

    const auto heard = playToEnd();

    EXPECT_FALSE (player.playing.get());
    EXPECT_FALSE (player.isRunning());
    EXPECT_FALSE (player.isTimerRunning());
    EXPECT_EQ (player.getSamplePosition(), 0u);
    EXPECT_EQ (player.position.get(), 0.0f);

    // The whole file was heard, but for less than one block that does not fill a device block
    // (and a sample or two at the edges of the file when resampling).
    const auto sounding =
        (std::uint64_t) std::count_if (heard.begin(), heard.end(), [] (float s) { return s > 0.25f; });
    // The partial final block can go unheard: at 44.1 kHz in blocks of 512 the lower bound is
    // 88200 - 512 - 2 = 87686.
    EXPECT_GE (sounding, c.length - c.blockSize - 2);
    EXPECT_LE (sounding, c.length + 2);
}

INSTANTIATE_TEST_SUITE_P (Devices,
                          FilePlayerEnd,
                          ::testing::Values (EndCase{"at48kIn1024", 48000.0, 1024, 96000, 96000},
                                             EndCase{"at44k1In512", 44100.0, 512, 96000, 88200},
                                             // deliveries of 550 leave 10 samples that never fill a block of 100
                                             EndCase{"at48kIn100", 48000.0, 100, 96240, 96240},
                                             EndCase{"at44k1In100", 44100.0, 100, 48000, 44100}),
                          CaseName());

TEST_F (FilePlayerTest, PlayingAgainBeforeTheTickRestartsFromTheBeginning)
{
    load (writeWav (TestWavFile::makeIndexSignal (1, 20000), 48000.0), 48000.0, 256);
    player.play();
    decode();
    pull();
    pull();
    // Two pulled blocks of 256 advance the position to 512.
    EXPECT_EQ (player.getSamplePosition(), 512u);

    player.play(); // within 50 ms: still starting
    EXPECT_EQ (player.getSamplePosition(), 0u);
    EXPECT_TRUE (player.isRunning());
    decode();
    // The restart has discarded what was queued from 512 onward, so the block opens at file sample
    // 0.
    EXPECT_EQ (firstSample (pull()), TestWavFile::indexSignal (0, 0));

    tick();
    EXPECT_TRUE (player.playing.get());
}

TEST_F (FilePlayerTest, PauseHoldsThePositionAndTheTimerStopsAtItsNextTick)
{
    load (writeWav (TestWavFile::makeIndexSignal (1, 20000), 48000.0), 48000.0, 256);
    player.play();
    // The tick publishes playing before any sound is pulled, so the later pause is checked against
    // a started player.
    tick();
    decode();
    pull();

    player.pause();
    EXPECT_TRUE (player.playing.get()); // until the tick publishes it
    // After pause the block is silent even though queued samples remain.
    EXPECT_EQ (pull().getMagnitude (0, 256), 0.0f);
    tick();

    EXPECT_FALSE (player.playing.get());
    EXPECT_FALSE (player.isTimerRunning());
    EXPECT_EQ (player.getSamplePosition(), 256u);

    player.play();
    // Resuming needs no decode: the samples from 256 on were still queued and continue where the
    // pause left them.
    EXPECT_EQ (firstSample (pull()), TestWavFile::indexSignal (256, 0));
}

TEST_F (FilePlayerTest, ASeekWhilePlayingMovesThePositionAtOnceAndTheSoundAfterTheQueue)
{
    load (writeWav (TestWavFile::makeIndexSignal (1, 40000), 48000.0), 48000.0, 256);
    player.play();
    tick();
    decode(); // samples 0..511 queued, 512..1023 waiting
    pull();

    player.setPosition (30000);
    EXPECT_TRUE (player.isRunning());
    EXPECT_EQ (player.getSamplePosition(), 30000u);
    // The fraction is position over length: 30000 / 40000 = 0.75.
    EXPECT_FLOAT_EQ (player.position.get(), 30000.0f / 40000.0f);

    // What was queued before the seek is heard first.
    std::vector<float> starts;
    for (int i = 0; i < 5; ++i)
    {
        decode();
        starts.push_back (firstSample (pull()));
    }

    // The queue held file samples 0 to 1023, so the three blocks after the first pull start at
    // 256, 512 and 768 before the seek is heard at 30000; the position counter moved at once,
    // reaching 30000 + 5 × 256 = 31280.
    EXPECT_EQ (starts[0], TestWavFile::indexSignal (256, 0));
    EXPECT_EQ (starts[2], TestWavFile::indexSignal (768, 0));
    EXPECT_EQ (starts[3], TestWavFile::indexSignal (30000, 0));
    EXPECT_EQ (starts[4], TestWavFile::indexSignal (30256, 0));
    EXPECT_EQ (player.getSamplePosition(), 30000u + 5 * 256);
}

TEST_F (FilePlayerTest, AResampledRecordingIsHeardOnTime)
{
    // From the start and after a seek.
    load (writeWav (TestWavFile::makeIndexSignal (1, 60000), 48000.0), 44100.0, 256);

    player.play();
    decode();
    const auto first = pull();
    EXPECT_EQ (firstSample (first), TestWavFile::indexSignal (0, 0));
    expectHeardAt44k1From (0, first);
    pull(); // samples 256..511; 512..1023 are read and wait for room

    // Device sample 30001 maps to file position 30001 × 160 / 147 ≈ 32654.15, so playback must
    // start between two file samples.
    player.setPosition (30001);

    for (int i = 0; i < 2; ++i) // what was read before the seek
    {
        decode();
        // These two blocks were read before the seek and continue from device samples 512 and 768.
        expectHeardAt44k1From (512 + 256 * (std::uint64_t) i, pull());
    }

    decode();
    expectHeardAt44k1From (30001, pull());
}

TEST_F (FilePlayerTest, ANewOutputRateKeepsTheMomentOfThePositionAndPlaysOnFromThere)
{
    load (writeWav (TestWavFile::makeIndexSignal (1, 60000), 48000.0), 48000.0, 256);
    player.setPosition (32000); // 2/3 s

    // The moment is kept: 32000 / 48000 = 2/3 s is 29400 samples at 44.1 kHz, and the 60000-frame
    // file becomes 60000 × 44100 / 48000 = 55125.
    player.sampleRate.set (44100.0);

    EXPECT_EQ (player.getLengthInSamples(), 55125u);
    EXPECT_EQ (player.getSamplePosition(), 29400u);
    EXPECT_FLOAT_EQ (player.position.get(), 29400.0f / 55125.0f);
    player.play();
    decode();
    expectHeardAt44k1From (29400, pull());
}

TEST_F (FilePlayerTest, LoopingStartsAgainAfterThePaddingSilence)
{
    load (writeWav (TestWavFile::makeIndexSignal (1, 1500), 48000.0), 48000.0, 256);
    player.looping.set (true);
    player.play();
    tick();

    std::vector<float> heard;
    for (int i = 0; i < 12; ++i)
    {
        decode();
        const auto block = pull();
        heard.insert (heard.end(), block.getReadPointer (0), block.getReadPointer (0) + 256);

        // Ticks are given only once the position reaches the file's 1500 samples, so the timer
        // acts at the end of the file and nowhere else.
        if (player.getSamplePosition() >= 1500)
            tick();
    }

    EXPECT_TRUE (player.playing.get());
    EXPECT_TRUE (player.isRunning());

    // Three deliveries of 512: the file and 36 samples of padding, then the file again.
    ASSERT_EQ (heard.size(), 12u * 256u);
    EXPECT_EQ (heard[1499], TestWavFile::indexSignal (1499, 0));
    EXPECT_EQ (std::count (heard.begin() + 1500, heard.begin() + 1536, 0.0f), 36);
    // The second pass starts at heard index 1536 with file sample 0 and reaches sample 1499 at
    // index 1536 + 1499 = 3035.
    EXPECT_EQ (heard[1536], TestWavFile::indexSignal (0, 0));
    EXPECT_EQ (heard[1536 + 1499], TestWavFile::indexSignal (1499, 0));
}

TEST_F (FilePlayerTest, ANewFileWhilePlayingStopsAndRewindsBeforeItOpens)
{
    load (writeWav (TestWavFile::makeIndexSignal (1, 20000), 48000.0, "first.wav"), 48000.0, 256);
    player.play();
    tick();
    decode();
    pull();

    bool stoppedWhenOpened = false;
    // The handler records the player's state at the moment the change is signalled; it is
    // disconnected right after, so later changes cannot overwrite the result.
    const auto probe = player.file.changed.connect (
        [&] (juce::String) { stoppedWhenOpened = !player.isRunning() && player.getSamplePosition() == 0; });
    player.file.set (writeConstant (48000.0, 48000, "second.synth"));
    player.file.changed.disconnect (probe);

    EXPECT_TRUE (stoppedWhenOpened);
    EXPECT_EQ (player.getLengthInSamples(), 48000u);
    // The stop took effect before the change was signalled; the tick only publishes it and lets
    // the timer stop.
    tick();
    EXPECT_FALSE (player.playing.get());
    EXPECT_FALSE (player.isTimerRunning());

    player.play();
    decode();
    EXPECT_EQ (firstSample (pull()), 0.5f); // the new file, not what the old one had queued
}

TEST_F (FilePlayerTest, TheSamePathAgainChangesNothing)
{
    const auto path = writeWav (TestWavFile::makeIndexSignal (1, 20000), 48000.0);
    load (path, 48000.0, 256);
    player.play();
    decode();
    pull();

    // Setting the same path leaves playback running and keeps the position at 256, with nothing
    // reopened.
    player.file.set (path);
    EXPECT_TRUE (player.isRunning());
    EXPECT_EQ (player.getSamplePosition(), 256u);
}

TEST_F (FilePlayerTest, AMonoRecordingSoundsOnBothChannelsAtFullLevel)
{
    load (writeWav (TestWavFile::makeIndexSignal (1, 5000), 48000.0), 48000.0, 256);
    player.play();
    decode();
    const auto block = pull (2);

    // Both channels carry the mono samples unscaled; exact equality shows no gain is applied.
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (block.getSample (0, i), TestWavFile::indexSignal (i, 0));
        ASSERT_EQ (block.getSample (1, i), TestWavFile::indexSignal (i, 0));
    }
}

TEST_F (FilePlayerTest, LengthsAndFractionsAreInOutputSamples)
{
    load (writeConstant (48000.0, 96000), 44100.0, 1024);
    // Two seconds at 48 kHz are 2 × 44100 = 88200 device samples.
    EXPECT_EQ (player.getLengthInSamples(), 88200u);
    EXPECT_FLOAT_EQ (player.getLengthInSeconds(), 2.0f);

    struct Seek
    {
        float fraction;
        std::uint64_t sample;
    };

    // Fractions are clamped to 0 to 1 of the length: -0.25 gives 0, 1.5 gives 88200, and 0.25 ×
    // 88200 = 22050.
    for (const auto& seek :
         {Seek{0.5f, 44100}, Seek{1.0f, 88200}, Seek{-0.25f, 0}, Seek{1.5f, 88200}, Seek{0.25f, 22050}})
    {
        player.seekToFraction (seek.fraction);
        EXPECT_EQ (player.getSamplePosition(), seek.sample) << seek.fraction;
    }

    // With a zero output rate the length in seconds is reported as 0.
    player.sampleRate.set (0.0);
    EXPECT_EQ (player.getLengthInSeconds(), 0.0f);
}

TEST_F (FilePlayerTest, AnUnreadableFileStopsAtTheFirstTickEvenWhenLooping)
{
    load (folder.getChildFile ("missing.wav").getFullPathName(), 48000.0, 256);
    // Looping is set to show that a file that cannot be read stops anyway; the first block is
    // already silent.
    player.looping.set (true);
    player.play();
    EXPECT_EQ (pull().getMagnitude (0, 256), 0.0f);
    tick();

    EXPECT_FALSE (player.playing.get());
    EXPECT_FALSE (player.isRunning());
    EXPECT_FALSE (player.isTimerRunning());
    EXPECT_EQ (player.getLengthInSamples(), 0u);
}
