// Feeds arbitrary bytes to the peaks-and-markers reader as a file on disk: its markers are read
// as the exporter and the recordings list read them (at a recording's rate and at the file's own),
// and its peaks at the start, the middle and the end as the waveform reads them. A file cannot
// give more markers than it has 16-byte records, and every peak is a byte in the upper bits.
// Seeds are in corpus/EggReaderFuzzer; scripts/fuzz.sh runs it.
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/library/MarkerList.h"
#include "fuzz/targets/FuzzScratchFile.h"
#include "fuzz/targets/FuzzTarget.h"
#include "fuzz/targets/GuardedChannels.h"

namespace
{
constexpr int peakBlock = 512;
constexpr std::size_t recordBytes = 16;

bool markersFit (const juce::String& path, double rate, std::size_t fileSize, juce::AudioFormatManager& formats)
{
    MarkerList markers;
    markers.sampleRate = rate;
    readMarkers (path, markers, formats);
    return markers.positions.size() <= fileSize / recordBytes;
}

bool isPeak (int sample)
{
    return sample >= 0 && (sample & ((1 << 23) - 1)) == 0;
}

bool peaksAreBytes (const juce::File& file)
{
    zelk::EGGEncoderAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
    const auto length = reader->lengthInSamples;
    GuardedChannels peaks (1, peakBlock);

    for (const auto start : {(juce::int64) 0, length / 2, length - peakBlock / 2})
    {
        reader->read (peaks.getPointers(), 1, start, peakBlock, false);

        if (!peaks.areGuardsIntact() ||
            !std::all_of (peaks.getPointers()[0], peaks.getPointers()[0] + peakBlock, isPeak))
            return false;
    }

    return true;
}

bool run (const std::uint8_t* data, std::size_t size)
{
    static FuzzScratchFile file ("EggReaderFuzzer", ".EGG");
    static juce::AudioFormatManager formats;

    if (formats.getNumKnownFormats() == 0)
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), true);

    if (!file.write (data, size))
        return true;

    return markersFit (file.getPath(), 44100.0, size, formats) && markersFit (file.getPath(), 0.0, size, formats) &&
           peaksAreBytes (file.getFile());
}

const FuzzTarget::Registration registration ({"EggReaderFuzzer", run, {}});
} // namespace
