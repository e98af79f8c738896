#include "app/AppCore.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** A core on null output devices that play only when the test renders a block. */
struct PlayerCore : NullDeviceCore
{
    explicit PlayerCore (juce::Array<double> refusedRates = {}, bool manualPacing = true)
        : NullDeviceCore (twoDevices (refusedRates, manualPacing), "Null Output")
    {
    }

    static NullAudioDeviceType::Options twoDevices (juce::Array<double> refusedRates, bool manualPacing)
    {
        NullAudioDeviceType::Options options;
        options.deviceNames = {"Null Output", "Null Output 2"};
        options.refusedRates = refusedRates;
        options.manualPacing = manualPacing;
        return options;
    }

    /** A recording of constant 0.5 (so that what sounds can be counted) at 48 kHz. */
    juce::String writeRecording (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> samples (numChannels, numSamples);
        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill (samples.getWritePointer (channel), 0.5f, numSamples);

        const auto file = folder.getChildFile ("REC00001.wav");
        EXPECT_TRUE (TestWavFile::write (file, samples, 48000.0));
        return file.getFullPathName();
    }

    NullAudioDeviceType::Device& getDevice() { return *nullType->getOpenDevice(); }

    /** Renders blocks while the message loop runs (the player's timer and the background
        thread go on in real time) until the condition holds. */
    bool renderUntil (const std::function<bool()>& condition)
    {
        return MessagePump::runUntil (
            [&]
            {
                getDevice().renderBlock();
                const auto& output = getDevice().getLastOutput();
                sounding += (std::uint64_t) std::count_if (output.getReadPointer (0),
                                                           output.getReadPointer (0) + output.getNumSamples(),
                                                           [] (float s) { return s > 0.25f; });
                channelsDiffer |= output.getMagnitude (0, 0, output.getNumSamples()) !=
                                  output.getMagnitude (1, 0, output.getNumSamples());
                return condition();
            },
            10000);
    }

    /** Loads the recording and plays it until 4096 samples have passed; false when they do not. */
    bool playForAWhile (const juce::String& recording)
    {
        auto& player = *core->player;
        player.file.set (recording);
        player.play();
        return renderUntil ([&] { return player.getSamplePosition() >= 4096; });
    }

    ~PlayerCore() { core.reset(); } // the player lets go of its recording before the folder goes

    TestWavFile::TemporaryFolder folder;
    std::uint64_t sounding = 0;
    bool channelsDiffer = false;
};

struct DeviceCase
{
    const char* name;
    juce::Array<double> refusedRates;
    double rate;
    std::uint64_t length; // of two seconds of 48 kHz audio
};

class AppCorePlayer : public ::testing::TestWithParam<DeviceCase>
{
};
} // namespace

TEST_P (AppCorePlayer, PlaysARecordingFromStartToEndThroughTheAudioCallback)
{
    // Real time: the background thread decodes and the 50 ms timer ends playback.
    const auto& c = GetParam();
    PlayerCore f (c.refusedRates);
    auto& player = *f.core->player;
    EXPECT_EQ (player.sampleRate.get(), c.rate);
    EXPECT_EQ (player.blockSize.get(), 1024u);

    player.file.set (f.writeRecording (1, 96000));
    EXPECT_EQ (player.getLengthInSamples(), c.length);
    EXPECT_FLOAT_EQ (player.getLengthInSeconds(), 2.0f);

    player.play();
    bool started = false;
    ASSERT_TRUE (f.renderUntil (
        [&]
        {
            started |= player.playing.get();
            return started && !player.playing.get();
        }));

    EXPECT_EQ (player.getSamplePosition(), 0u);
    EXPECT_EQ (player.position.get(), 0.0f);
    EXPECT_GE (f.sounding, c.length - 1024 - 2);
    EXPECT_LE (f.sounding, c.length + 2);
    EXPECT_FALSE (f.channelsDiffer) << "a mono recording sounds the same on both channels";
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          AppCorePlayer,
                          ::testing::Values (DeviceCase{"at48k", {}, 48000.0, 96000},
                                             DeviceCase{"at44k1", {48000.0}, 44100.0, 88200}),
                          CaseName());

TEST (AppCorePlayer, HasNoRateOrBlockWhileNoOutputDeviceOpens)
{
    PlayerCore f (juce::Array<double>{48000.0, 44100.0});

    EXPECT_EQ (f.nullType->getOpenDevice(), nullptr);
    EXPECT_EQ (f.core->player->sampleRate.get(), 0.0);
    EXPECT_EQ (f.core->player->blockSize.get(), 0u);
}

TEST (AppCorePlayer, AnotherOutputDeviceStopsPlaybackAndKeepsTheRecordingAtItsStart)
{
    PlayerCore f;
    auto& player = *f.core->player;
    const auto recording = f.writeRecording (2, 96000);
    ASSERT_TRUE (f.playForAWhile (recording));

    f.test.settings->outputDevice.set ("Null Output 2");

    EXPECT_EQ (f.getDevice().getName(), "Null Output 2");
    EXPECT_EQ (player.file.get(), recording);
    EXPECT_EQ (player.getLengthInSamples(), 96000u);
    EXPECT_FALSE (player.isRunning());
    EXPECT_EQ (player.getSamplePosition(), 0u);
    ASSERT_TRUE (MessagePump::runUntil ([&] { return !player.playing.get() && !player.isTimerRunning(); }));

    player.play(); // and it plays on the new device from the beginning
    ASSERT_TRUE (f.renderUntil ([&] { return player.getSamplePosition() >= 4096; }));
}

TEST (AppCorePlayer, ANewSystemDefaultDeviceReopensTheOutputAndKeepsTheRecording)
{
    PlayerCore f;
    auto& player = *f.core->player;
    const auto recording = f.writeRecording (2, 96000);
    ASSERT_TRUE (f.playForAWhile (recording));
    const auto opens = f.nullType->getNumOpens();

    // Announced on a thread of the system's, followed by the settings and the core.
    f.test.devices->changeDevices ({"Null Output", "Null Output 2"}, "Null Output 2");
    ASSERT_TRUE (MessagePump::runUntil ([&] { return f.nullType->getNumOpens() > opens; }));

    EXPECT_EQ (f.getDevice().getName(), "Null Output 2");
    EXPECT_EQ (f.nullType->getNumOpens(), opens + 1);
    EXPECT_EQ (f.test.settings->outputDevice.get(), "Null Output 2");
    EXPECT_EQ (player.file.get(), recording);
    EXPECT_FALSE (player.isRunning());
    EXPECT_EQ (player.getSamplePosition(), 0u);
}

namespace
{
/** A way the output is reopened with no device to open; false when the reopen did not come. */
struct ReopenCase : NamedCase
{
    std::function<bool (PlayerCore&)> reopen;
};

class FailedReopen : public ::testing::TestWithParam<ReopenCase>
{
};
} // namespace

TEST_P (FailedReopen, PlayStopsAtOnceAsWithoutADevice)
{
    PlayerCore f;
    auto& player = *f.core->player;
    const auto recording = f.writeRecording (2, 96000);
    ASSERT_TRUE (f.playForAWhile (recording));

    ASSERT_TRUE (GetParam().reopen (f)); // no device opens, no callback will run

    EXPECT_EQ (f.nullType->getOpenDevice(), nullptr);
    EXPECT_EQ (f.core->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (player.sampleRate.get(), 0.0);
    EXPECT_EQ (player.blockSize.get(), 0u);
    EXPECT_EQ (player.file.get(), recording);
    // What the transport showed while the old device played is gone before the new press.
    ASSERT_TRUE (MessagePump::runUntil ([&] { return !player.playing.get() && !player.isTimerRunning(); }));

    player.play();
    auto shownPlaying = false;
    EXPECT_TRUE (MessagePump::runUntil (
        [&]
        {
            shownPlaying |= player.playing.get();
            return !player.isTimerRunning();
        }));
    EXPECT_FALSE (shownPlaying);
    EXPECT_FALSE (player.isRunning());
}

INSTANTIATE_TEST_SUITE_P (Table,
                          FailedReopen,
                          ::testing::Values (ReopenCase{{"TheChosenDeviceIsNotThere"},
                                                        [] (PlayerCore& f)
                                                        {
                                                            f.test.settings->outputDevice.set ("USB Headset");
                                                            return true;
                                                        }},
                                             // The system lists no output and no default: the settings follow with an
                                             // empty name, which the device manager takes without an error.
                                             ReopenCase{
                                                 {"EveryDeviceIsGone"},
                                                 [] (PlayerCore& f)
                                                 {
                                                     f.nullType->unplug ("Null Output");
                                                     f.nullType->unplug ("Null Output 2");
                                                     f.test.devices->changeDevices ({}, {});
                                                     return MessagePump::runUntil (
                                                         [&] { return f.test.settings->outputDevice.get().isEmpty(); });
                                                 }}),
                          CaseName());

TEST (AppCorePlayer, ShutsDownWhilePlaying)
{
    PlayerCore f ({}, false); // the device calls back on its own thread
    auto& player = *f.core->player;
    player.file.set (f.writeRecording (2, 480000));
    player.play();
    ASSERT_TRUE (MessagePump::runUntil ([&] { return player.getSamplePosition() > 0; }));

    f.core.reset(); // the callback is taken out before the player goes
}
