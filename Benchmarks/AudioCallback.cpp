// What the audio callback costs the audio thread while the background thread decodes and
// resamples into the ring: blocks are pulled at the device's own pace (real time), a 48 kHz
// stereo 24-bit recording plays on a 44.1 kHz or 48 kHz device, and each callback is timed.
// Reported per block size: the median and the 99th percentile of a callback as a share of the
// block's duration, and the blocks that found the ring short (underruns).
#include "app/AudioDeviceState.h"
#include "app/ZelkCorvaneAudioCallback.h"
#include "audio/playback/FilePlayer.h"
#include "support/fixtures/TestWavFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
constexpr int recordingSeconds = 20;
constexpr int measuredBlocks = 500;

juce::File writeRecording (const TestWavFile::TemporaryFolder& folder)
{
    juce::AudioBuffer<float> samples (2, 48000 * recordingSeconds);
    juce::Random random (1);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            samples.setSample (channel, i, random.nextFloat() - 0.5f);

    const auto file = folder.getChildFile ("REC00001.wav");
    TestWavFile::write (file, samples, 48000.0, 24);
    return file;
}

void audioCallbackWhileDecoding (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce; // the player's timer wants a message manager
    using Clock = std::chrono::steady_clock;

    const auto blockSize = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto blockDuration = std::chrono::duration<double> ((double) blockSize / rate);

    TestWavFile::TemporaryFolder folder;
    const auto recording = writeRecording (folder);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::TimeSliceThread background ("Zelk Corvane Background");
    background.startThread();

    {
        AudioDeviceState deviceState;
        FilePlayer player (background, formats);
        player.sampleRate.bindTo (deviceState.sampleRate);
        player.blockSize.bindTo (deviceState.bufferSize);
        deviceState.sampleRate.set (rate);
        deviceState.bufferSize.set ((std::uint64_t) blockSize);
        ZelkCorvaneAudioCallback callback (deviceState);
        callback.setPlayer (&player);

        player.file.set (recording.getFullPathName());
        player.play();

        juce::AudioBuffer<float> output (2, blockSize);
        const auto render = [&]
        { callback.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, blockSize, {}); };

        // Let the stream fill its ring once, as it does before a real device's first blocks.
        for (int i = 0; i < 1000 && player.getSamplePosition() == 0; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            render();
        }

        std::vector<double> shares;
        int underruns = 0;
        auto deadline = Clock::now();

        for (auto _ : state)
        {
            deadline += std::chrono::duration_cast<Clock::duration> (blockDuration);
            std::this_thread::sleep_until (deadline);

            const auto before = player.getSamplePosition();
            const auto start = Clock::now();
            render();
            const auto elapsed = std::chrono::duration<double> (Clock::now() - start);

            state.SetIterationTime (elapsed.count());
            shares.push_back (elapsed / blockDuration);
            underruns += player.getSamplePosition() == before ? 1 : 0;
        }

        std::sort (shares.begin(), shares.end());
        state.counters["median_%"] = 100.0 * shares[shares.size() / 2];
        state.counters["p99_%"] = 100.0 * shares[shares.size() * 99 / 100];
        state.counters["max_%"] = 100.0 * shares.back();
        state.counters["underruns"] = underruns;
        player.stop();
    }

    background.signalThreadShouldExit();
    background.waitForThreadToExit (-1);
}

// Each size runs for the same number of blocks, enough for a 99th percentile (real time: about
// 40 s in all).
const bool registered = []
{
    for (const auto rate : {44100, 48000})
        for (const auto blockSize : {256, 512, 1024})
            benchmark::RegisterBenchmark ("audioCallbackWhileDecoding", audioCallbackWhileDecoding)
                ->Args ({blockSize, rate})
                ->ArgNames ({"block", "rate"})
                ->Iterations (measuredBlocks)
                ->UseManualTime()
                ->Unit (benchmark::kMicrosecond);

    return true;
}();
} // namespace

BENCHMARK_MAIN();
