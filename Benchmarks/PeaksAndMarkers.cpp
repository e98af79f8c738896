// Opening the peaks-and-markers file of a long recording, as the waveform view does on the message
// thread each time a recording is picked: the peaks, and the markers read back as positions.
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/library/MarkerList.h"
#include "support/fixtures/EggFileWriter.h"

#include <benchmark/benchmark.h>

namespace
{
/** A recording of this many hours with a marker every `markerEvery` seconds, in 255-peak pages. */
juce::File writeRecordingPeaks (const juce::File& folder, int hours, int markerEvery)
{
    const auto seconds = hours * 3600;
    const auto peaks = (size_t) seconds * 48000 / 3072;
    EggFileWriter writer;

    for (size_t done = 0; done < peaks; done += 255)
        writer.addPeaks (std::vector<std::uint8_t> (std::min<size_t> (255, peaks - done), 0x40));

    for (int second = 1; second <= seconds; second += 60)
    {
        std::vector<EggFileWriter::Record> minute;

        for (int s = second; s < second + 60 && s <= seconds; ++s)
            minute.push_back (s % markerEvery == 0 ? EggFileWriter::marker : EggFileWriter::plain);

        writer.addRecords (minute);
    }

    auto file = folder.getChildFile ("PEA" + juce::String (hours) + "_" + juce::String (markerEvery) + ".EGG");
    writer.writeTo (file);
    return file;
}

void readPeaksAndMarkers (benchmark::State& state)
{
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto file = writeRecordingPeaks (folder.getFile(), (int) state.range (0), (int) state.range (1));
    juce::AudioFormatManager formats;
    formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
    size_t markers = 0;

    for (auto _ : state)
    {
        MarkerList list;
        list.sampleRate = 48000.0;
        readMarkers (file.getFullPathName(), list, formats);
        markers = list.positions.size();
        benchmark::DoNotOptimize (list.positions.data());
    }

    state.counters["markers"] = (double) markers;
    state.counters["fileBytes"] = (double) file.getSize();
}
} // namespace

// Hours of recording, seconds between markers.
BENCHMARK (readPeaksAndMarkers)->Args ({1, 60})->Args ({10, 60})->Args ({10, 1})->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
