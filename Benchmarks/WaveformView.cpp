// The waveform view: painting the bars and the whole panel, what selecting a recording costs the
// message thread, and how long the worker takes to fill the blocks. Paint times are reported as
// median and 99th percentile over the iterations (counters median_ms and p99_ms).
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "support/MessagePump.h"
#include "support/WaveformPanelRig.h"
#include "support/fixtures/EggFileWriter.h"
#include "support/fixtures/SyntheticAudioFormat.h"
#include "ui/waveform/Selection.h"
#include "ui/waveform/WaveformThumbnail.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr double outputRate = 48000.0;

void initialiseJuce()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

/** Recordings that describe themselves under the recording's own name, so the peaks file beside them is a real one. */
class SyntheticRecordingFormat : public juce::AudioFormat
{
public:
    SyntheticRecordingFormat() : juce::AudioFormat ("Synthetic recording", ".UGG") {}

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {32}; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override
    {
        return synthetic.createReaderFor (stream, deleteStreamIfOpeningFails);
    }
    juce::AudioFormatWriter*
    createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    SyntheticAudioFormat synthetic;
};

/** A recording of this many seconds ("REC….UGG", described) and its peaks file with `markers` markers spread over it.
 */
juce::String writeRecording (const juce::File& folder, int seconds, int markers)
{
    const auto peaks = (size_t) seconds * 48000 / 3072;
    EggFileWriter writer;
    juce::Random random (1);

    for (size_t done = 0; done < peaks; done += 255)
    {
        std::vector<std::uint8_t> page (std::min<size_t> (255, peaks - done));

        for (auto& p : page)
            p = (std::uint8_t) random.nextInt (256);

        writer.addPeaks (page);
    }

    const auto every = std::max (1, seconds / std::max (1, markers));

    for (int second = 1; second <= seconds; second += 60)
    {
        std::vector<EggFileWriter::Record> minute;

        for (int s = second; s < second + 60 && s <= seconds; ++s)
            minute.push_back (s % every == 0 ? EggFileWriter::marker : EggFileWriter::plain);

        writer.addRecords (minute);
    }

    const auto name = juce::String (seconds).paddedLeft ('0', 5);
    writer.writeTo (folder.getChildFile ("PEA" + name + ".EGG"));

    SyntheticAudioFormat::Description d;
    d.length = (juce::int64) seconds * 48000;
    const auto recording = folder.getChildFile ("REC" + name + ".UGG");
    SyntheticAudioFormat::write (recording, d);
    return recording.getFullPathName();
}

/** A panel on described recordings beside real peaks files. */
struct PanelRig : WaveformPanelRig
{
    PanelRig()
    {
        initialiseJuce();
        folder.getFile().createDirectory();
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
        formats.registerFormat (new SyntheticRecordingFormat(), false);
    }

    juce::TemporaryFile folder;
};

bool areAllBlocksDone (const WaveformThumbnail& thumbnail)
{
    const auto blocks = thumbnail.getBlocks();
    return std::all_of (blocks.begin(), blocks.end(), [] (const auto& b) { return b.done; });
}

/** Runs the message loop (which lays out the opened source) until the worker has filled the blocks. */
void waitForColumns (const WaveformThumbnail& thumbnail)
{
    MessagePump::runUntil ([&thumbnail] { return thumbnail.isSourceReady() && areAllBlocksDone (thumbnail); }, 10000);
}

/** Median and 99th percentile of the timed iterations. */
void reportPercentiles (benchmark::State& state, std::vector<double>& ms)
{
    std::sort (ms.begin(), ms.end());

    if (ms.empty())
        return;

    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min (ms.size() - 1, ms.size() * 99 / 100)];
}

template <typename Step>
void timeEach (benchmark::State& state, Step&& step)
{
    std::vector<double> ms;

    for (auto _ : state)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        step();
        ms.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0);
    }

    reportPercentiles (state, ms);
}

// Tick scale in seconds (the panel spans ten ticks across the view).
void paintThumbnail (benchmark::State& state)
{
    PanelRig rig;
    const auto tick = (int) state.range (0);
    rig.player.file.set (writeRecording (rig.folder.getFile(), tick * 40, 0));
    rig.player.setPosition ((std::uint64_t) (tick * 20 * outputRate));
    rig.panel->timerCallback();

    auto& thumbnail = rig.panel->getThumbnail();
    thumbnail.setSize (584, 305);
    thumbnail.viewStart.set (rig.player.getSamplePosition());
    waitForColumns (thumbnail);

    juce::Image image (juce::Image::ARGB, 584, 305, true);
    timeEach (state,
              [&]
              {
                  juce::Graphics g (image);
                  thumbnail.paint (g);
              });
}

void paintPanel (benchmark::State& state)
{
    PanelRig rig;
    rig.player.file.set (writeRecording (rig.folder.getFile(), 600, 60));
    rig.player.setPosition ((std::uint64_t) (300 * outputRate));
    rig.panel->timerCallback();
    rig.panel->getSelection().startMs.set (290000);
    waitForColumns (rig.panel->getThumbnail());

    juce::Image image (juce::Image::ARGB, 584, 560, true);
    timeEach (state,
              [&]
              {
                  juce::Graphics g (image);
                  rig.panel->paintEntireComponent (g, true);
              });
}

/** Times selecting the recording again and again (from no recording); with `untilColumns`, until the blocks are full.
 */
void timeLoads (benchmark::State& state, bool untilColumns)
{
    PanelRig rig;
    const auto path = writeRecording (rig.folder.getFile(), (int) state.range (0), 600);
    std::vector<double> ms;

    for (auto _ : state)
    {
        state.PauseTiming();
        rig.player.file.set ({});
        state.ResumeTiming();

        const auto start = juce::Time::getHighResolutionTicks();
        rig.player.file.set (path);

        if (untilColumns)
            waitForColumns (rig.panel->getThumbnail());

        ms.push_back (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0);
    }

    reportPercentiles (state, ms);
    state.counters["markers"] = (double) rig.panel->getMarkers().getMarkers().positions.size();
}

// Seconds of recording; 600 markers each. The worker opens the peaks file for the bars meanwhile.
void loadRecording (benchmark::State& state)
{
    timeLoads (state, false);
}

// Seconds of recording: from selecting it until the worker has filled all three blocks.
void workerFillsTheBlocks (benchmark::State& state)
{
    timeLoads (state, true);
}
} // namespace

BENCHMARK (paintThumbnail)->Arg (1)->Arg (5)->Arg (10)->Arg (30)->Unit (benchmark::kMillisecond);
BENCHMARK (paintPanel)->Unit (benchmark::kMillisecond);
BENCHMARK (loadRecording)->Arg (60)->Arg (3600)->Arg (36000)->Unit (benchmark::kMillisecond);
BENCHMARK (workerFillsTheBlocks)->Arg (60)->Arg (3600)->Unit (benchmark::kMillisecond)->Iterations (20);

BENCHMARK_MAIN();
