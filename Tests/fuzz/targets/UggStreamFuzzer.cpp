// Feeds arbitrary bytes, as a recording on disk, to the file stream that the player and the
// exporter read through: it opens the file, sizes its ring and buffers for the consumer, decodes
// and resamples deliveries, and goes on after a seek near the end, as the player (real time, the
// device's block, seeks that keep what is queued) and the exporter (offline, large blocks, seeks
// that flush) drive it. The background thread's slices run here, one after another.
// Seeds are in corpus/UggStreamFuzzer; scripts/fuzz.sh runs it.
#include "audio/formats/UGGEncoderAudioFormat.h"
#include "audio/streams/FileInputAudioStream.h"
#include "fuzz/targets/FuzzScratchFile.h"
#include "fuzz/targets/FuzzTarget.h"

namespace
{
using Pacing = FileInputAudioStream::Pacing;
using Queued = FileInputAudioStream::Queued;

struct Consumer
{
    double sampleRate;
    std::uint64_t blockSize;
    Pacing pacing;
    Queued queuedAtSeek;
    int slicesPerPlace; // slices run from the start and from near the end
};

// The player at the two device rates, and the exporter, which resamples to 44.1 kHz in its large
// blocks (the largest buffers a stream makes) and seeks with a flush. One delivery from each place
// is enough: decoding and resampling more of them would take most of every run.
constexpr Consumer consumers[] = {
    {48000.0, 440, Pacing::RealTime, Queued::Keep, 2},
    {44100.0, 1024, Pacing::RealTime, Queued::Keep, 1},
    {44100.0, 32768, Pacing::Offline, Queued::Flush, 1},
};

void consume (FileInputAudioStream& stream, juce::AudioBuffer<float>& block, int slices)
{
    for (int i = 0; i < slices && !stream.isExhausted(); ++i)
    {
        static_cast<juce::TimeSliceClient&> (stream).useTimeSlice();

        while (stream.getNumReady() >= block.getNumSamples())
            stream.read (block);
    }
}

bool run (const std::uint8_t* data, std::size_t size)
{
    static FuzzScratchFile file ("UggStreamFuzzer", ".UGG");
    static juce::TimeSliceThread thread ("Fuzz Background"); // never started: the slices run here
    static juce::AudioFormatManager formats;

    if (formats.getNumKnownFormats() == 0)
        formats.registerFormat (new zelk::UGGEncoderAudioFormat(), true);

    if (!file.write (data, size))
        return true;

    for (const auto& consumer : consumers)
    {
        FileInputAudioStream stream (thread, formats, consumer.pacing);
        stream.blockSize.set (consumer.blockSize);
        stream.sampleRate.set (consumer.sampleRate);
        stream.file.set (file.getPath());

        juce::AudioBuffer<float> block (2, (int) consumer.blockSize);
        consume (stream, block, consumer.slicesPerPlace);

        const auto length = stream.getLengthInDeliveredSamples();
        const auto nearTheEnd = length - std::min (length, 2 * consumer.blockSize + 7);
        stream.setPosition (nearTheEnd, consumer.queuedAtSeek);
        consume (stream, block, consumer.slicesPerPlace);
    }

    return true;
}

const FuzzTarget::Registration registration ({"UggStreamFuzzer", run, {"data/damaged-recordings"}});
} // namespace
