// Exports of a 10-minute stereo 48 kHz recording, run side by side with the `lame` command-line
// encoder on the same PCM: WAV exports report how many times faster than real time they run, the
// MP3 export reports its time as a ratio to lame's.
#include "audio/export/AudioExporter.h"
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/formats/LAMEEncoderAudioFormat.h"
#include "audio/formats/UGGEncoderAudioFormat.h"
#include "support/MessagePump.h"
#include "support/fixtures/ExternalDecoders.h"
#include "support/fixtures/TestWavFile.h"
#include "support/fixtures/UggFileWriter.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>

namespace
{
// Both the length of each source and the numerator of x_realtime: an export that takes 60 s
// reports 600 / 60 = 10 times real time.
constexpr int sourceSeconds = 600;
// Sets the tone's phase, the WAV header's rate, the length of the ten-second compressed block and
// the ten-minute check in BM_ExportCompressedToWav48k24Bit.
constexpr double sourceRate = 48000.0;

// Everything the exports share: the message loop, the background thread, the formats as the
// application registers them, and the sources, made once.
struct ExportBench
{
    // The order matters: formats are registered before the exporter, which is handed them, and
    // before writeCompressedSource, which reads its file back through them; the thread is started
    // before the exporter is made.
    ExportBench()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        // The manager takes ownership of each format; false leaves the default format unchanged.
        formats.registerFormat (new juce::WavAudioFormat(), false);
        formats.registerFormat (new zelk::UGGEncoderAudioFormat(), false);
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
        formats.registerFormat (new zelk::LAMEEncoderAudioFormat(), false);
        thread.startThread();
        exporter = std::make_unique<AudioExporter> (thread, formats);
        writeWavSource();
        writeCompressedSource();
    }

    // The exporter goes first, while the thread it was given still runs; notify wakes the thread
    // if it is waiting, so it sees the exit flag, and the wait is at most ten seconds.
    ~ExportBench()
    {
        exporter.reset();
        thread.signalThreadShouldExit();
        thread.notify();
        thread.waitForThreadToExit (10000);
    }

    // A tone with some noise, so that the encoder has real work.
    static float sampleAt (int channel, int index)
    {
        // One seeded generator for every call, so the noise depends on the order of calls, and
        // that order is fixed by the constructor, so each run writes the same sources.
        static juce::Random random (42);
        // 440 Hz on channel 0 and 660 Hz on channel 1; index / sourceRate is the time in seconds.
        const auto tone =
            std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 220.0 * channel) * index / sourceRate);
        // The noise stays within ±0.025, so a sample stays within ±0.425.
        return (float) (0.4 * tone) + 0.05f * (random.nextFloat() - 0.5f);
    }

    void writeWavSource()
    {
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (wavSource);
        // If no writer is made, `stream` still owns the file stream and frees it; only after
        // success is ownership handed over.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sourceRate, 2, 24, {}, 0));

        if (writer == nullptr)
            return;

        stream.release(); // the writer owns it
        // One second is reused for each of the 600 writes.
        juce::AudioBuffer<float> block (2, 48000);

        for (int second = 0; second < sourceSeconds; ++second)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 48000; ++i)
                    block.setSample (c, i, sampleAt (c, second * 48000 + i));

            writer->writeFromAudioSampleBuffer (block, 0, 48000);
        }
    }

    // The test encoder is slow, so ten seconds are encoded once and their pages repeated (with
    // positions and sequence numbers running on) to make the ten minutes.
    void writeCompressedSource()
    {
        constexpr int blockSeconds = 10;
        // 10 × 48000 = 480000 mono samples, taken from channel 0.
        std::vector<std::int32_t> samples ((size_t) (blockSeconds * sourceRate));

        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (std::int32_t) (sampleAt (0, (int) i) * 8388607.0f) * 256;

        const auto block = UggFileWriter::makeCodec (samples, {});
        // Drops the first page, which is the header, and the last page, keeping only the sound
        // pages that get repeated.
        const std::vector<OggPageWriter::Page> sound (block.pages.begin() + 1, block.pages.end() - 1);
        // The last sound page's granule, taken as the length of the ten seconds in samples.
        const auto blockLength = sound.back().granule;

        UggFileWriter::Recording recording;
        recording.pages.push_back (block.pages.front()); // the header
        auto sequence = block.pages.front().sequence;

        // 600 / 10 = 60 repeats.
        for (int repeat = 0; repeat < sourceSeconds / blockSeconds; ++repeat)
            for (auto page : sound)
            {
                // Repeat 0 keeps its positions and repeat 1 starts one block later, so positions
                // keep rising across repeats.
                page.granule += (std::uint64_t) repeat * blockLength;
                // Pre-increment, so the first sound page follows the header's sequence number.
                page.sequence = ++sequence;
                recording.pages.push_back (page);
            }

        auto last = block.pages.back();
        // The closing page carries the total length, 60 × blockLength.
        last.granule = (std::uint64_t) (sourceSeconds / blockSeconds) * blockLength;
        last.sequence = ++sequence;
        recording.pages.push_back (last);
        UggFileWriter::write (compressedSource, recording);

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (compressedSource));
        // Zero when the file cannot be opened, which makes the compressed export skip with an
        // error.
        compressedLength = reader != nullptr ? reader->lengthInSamples : 0;
    }

    // Runs one export of the whole source into a fresh folder; false when it did not finish.
    bool run (const juce::File& source, const ExportSettings& settings)
    {
        // Each run gets its own destination: out1, out2 and so on.
        const auto destination = folder.getChildFile ("out" + juce::String (++runs));
        exporter->settings.set (settings);
        bool done = false, finished = false;
        const auto id = exporter->finished.connect (
            [&] (AudioExporter::State s)
            {
                done = true;
                // Any state other than Finished still ends the wait, but the run reports false.
                finished = s == AudioExporter::State::Finished;
            });
        exporter->start ({{source.getFullPathName(), destination.getFullPathName(), {}, {}}});
        // Pumps the message loop for at most 600000 ms, ten minutes, so that the finished signal
        // can arrive.
        MessagePump::runUntil ([&] { return done; }, 600000);
        // The lambda holds references to locals, so it is disconnected before they go out of
        // scope.
        exporter->finished.disconnect (id);

        for (auto& file : exporter->getOutputFiles())
            file.deleteFile();

        return finished;
    }

    // Declared first, so JUCE is initialised before the other members are built and shut down
    // after they are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    TestWavFile::TemporaryFolder folder;
    juce::File wavSource = folder.getChildFile ("source.wav");
    juce::File compressedSource = folder.getChildFile ("REC00001.UGG");
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread{"Zelk Corvane Background"};
    std::unique_ptr<AudioExporter> exporter;
    int runs = 0;
    juce::int64 compressedLength = 0;
    // Stays zero until BM_LameCommandLine320 has run; the MP3 export reports a ratio only when
    // this is positive.
    double lameSeconds = 0.0;
};

// Built on first use; BM_LameCommandLine320 calls it before its loop, so with the registered order
// the sources are written outside any measured time.
ExportBench& bench()
{
    static ExportBench instance;
    return instance;
}

double secondsOf (const std::function<bool()>& work, benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();

    // A failed run is marked as an error, but its elapsed time is still returned and reported.
    if (!work())
        state.SkipWithError ("the export did not finish");

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// With one iteration, `seconds` is that one run; ratio_to_lame above 1 means slower than lame, for
// example 30 s against 15 s gives 2.
void exportBenchmark (benchmark::State& state, const juce::File& source, const ExportSettings& settings, bool mp3)
{
    double seconds = 0.0;

    for (auto _ : state)
        seconds = secondsOf ([&] { return bench().run (source, settings); }, state);

    state.counters["x_realtime"] = sourceSeconds / seconds;

    if (mp3 && bench().lameSeconds > 0.0)
        state.counters["ratio_to_lame"] = seconds / bench().lameSeconds;
}

void BM_LameCommandLine320 (benchmark::State& state)
{
    const auto out = bench().folder.getChildFile ("lame.mp3");
    double seconds = 0.0;

    for (auto _ : state)
        seconds = secondsOf (
            [&]
            {
                // Counts as finished when the run returns a value, within the same ten-minute
                // limit as the exports.
                return ExternalDecoders::run ({"lame",
                                               "--quiet",
                                               "-q",
                                               "2",
                                               "--cbr",
                                               "-b",
                                               "320",
                                               bench().wavSource.getFullPathName(),
                                               out.getFullPathName()},
                                              600000)
                    .has_value();
            },
            state);

    // Kept for the MP3 export, which runs after this one.
    bench().lameSeconds = seconds;
    state.counters["x_realtime"] = sourceSeconds / seconds;
    out.deleteFile();
}

void BM_ExportMp3At320 (benchmark::State& state)
{
    exportBenchmark (state, bench().wavSource, {".mp3", 48000.0, 320, 24}, true);
}

void BM_ExportWav48k24Bit (benchmark::State& state)
{
    exportBenchmark (state, bench().wavSource, {".wav", 48000.0, 0, 24}, false);
}

void BM_ExportWav44k1Float (benchmark::State& state)
{
    // Unlike the other WAV export, the output rate differs from the source's 48 kHz.
    exportBenchmark (state, bench().wavSource, {".wav", 44100.0, 0, 32}, false);
}

void BM_ExportCompressedToWav48k24Bit (benchmark::State& state)
{
    // Ten minutes is 600 × 48000 = 28800000 samples; anything shorter, zero included, skips with
    // an error.
    if (bench().compressedLength < (juce::int64) (sourceSeconds * sourceRate))
        state.SkipWithError ("the compressed recording is not ten minutes long");

    exportBenchmark (state, bench().compressedSource, {".wav", 48000.0, 0, 24}, false);
}
} // namespace

// In this order: lame first, so that the MP3 export can report its ratio to it.
BENCHMARK (BM_LameCommandLine320)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
// Real time, because the export runs on the background thread and lame in its own process, neither
// of which shows in this thread's CPU time.
BENCHMARK (BM_ExportMp3At320)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_ExportWav48k24Bit)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_ExportWav44k1Float)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_ExportCompressedToWav48k24Bit)->Iterations (1)->UseRealTime()->Unit (benchmark::kSecond);

BENCHMARK_MAIN();
