// Speed of the UGG recordings: decoding throughput on one core, reading a recording front to back
// as a player does, and opening a one-hour recording. The "x_realtime" counters say how many
// seconds of 48 kHz sound one second of work gets through.
#include "audio/formats/UGGEncoderAudioFormatReader.h"
#include "support/fixtures/OggPageWriter.h"
#include "support/fixtures/UggFileWriter.h"
#include "support/fixtures/UggTestData.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace
{
constexpr double rate = 48000.0;

// One page of 17 frames of a compressed sine, made once.
const UggFileWriter::Recording& sinePages()
{
    static const auto recording = UggFileWriter::makeCodec (UggTestData::makeSine (3468 * 4, 440.0, 0.5), {});
    return recording;
}

void setRealtime (benchmark::State& state, double samples)
{
    state.SetItemsProcessed ((std::int64_t) samples);
    state.counters["x_realtime"] = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate);
}

std::unique_ptr<zelk::UGGEncoderAudioFormat::Reader> openReader (const juce::File& file)
{
    zelk::UGGEncoderAudioFormat format;
    return std::unique_ptr<zelk::UGGEncoderAudioFormat::Reader> (static_cast<zelk::UGGEncoderAudioFormat::Reader*> (
        format.createReaderFor (file.createInputStream().release(), true)));
}

void decodeThroughput (benchmark::State& state)
{
    const auto& body = sinePages().pages[1].body;
    zelk::UggDecoderState decoder;
    zelk::uggPrepareDecoder (decoder, 48000);
    std::vector<std::int32_t> out ((size_t) zelk::uggMaxDecodedSamples ((int) body.getSize()));
    double samples = 0;

    for (auto _ : state)
    {
        samples += zelk::uggDecodeBlock (
            out.data(), static_cast<const std::uint8_t*> (body.getData()), (int) body.getSize(), decoder);
        benchmark::DoNotOptimize (out.data());
    }

    setRealtime (state, samples);
}

// A one-hour recording of 17-frame pages (about 90 MB), written once per run.
const juce::File& oneHourFile()
{
    static juce::TemporaryFile temp (".UGG");
    static const bool written = []
    {
        const auto& source = sinePages();
        juce::FileOutputStream out (temp.getFile());
        auto page = source.pages[0];
        out << OggPageWriter::makePage (page);

        const std::uint64_t pages = (std::uint64_t) (3600 * rate / 3468) + 1;
        for (std::uint64_t i = 1; i <= pages + 1; ++i)
        {
            page = source.pages[1 + (i - 1) % 4];
            page.sequence = (std::uint32_t) i;
            page.granule = i * 3468;
            if (i == pages + 1)
            {
                page.headerType = OggPageWriter::lastPage;
                page.body.reset();
                page.lacing.clear();
                page.granule = pages * 3468;
            }
            out << OggPageWriter::makePage (page);
        }
        return out.getStatus().wasOk();
    }();
    juce::ignoreUnused (written);
    return temp.getFile();
}

void openOneHour (benchmark::State& state)
{
    const auto& file = oneHourFile();
    double samples = 0;

    for (auto _ : state)
    {
        auto reader = openReader (file);
        samples += (double) reader->lengthInSamples;
        benchmark::DoNotOptimize (reader.get());
    }

    state.counters["file_MB"] = (double) file.getSize() / 1.0e6;
    state.counters["hours"] = samples / state.iterations() / rate / 3600.0;
    setRealtime (state, samples);
}

// Front to back in blocks of 4096 samples, through the page table and cache.
void readSequentially (benchmark::State& state)
{
    auto reader = openReader (oneHourFile());
    std::vector<int> block (4096);
    int* channels[] = {block.data()};
    juce::int64 position = 0;
    double samples = 0;

    for (auto _ : state)
    {
        if (position + 4096 > reader->lengthInSamples)
            position = 0;

        reader->read (channels, 1, position, 4096, false);
        position += 4096;
        samples += 4096;
    }

    setRealtime (state, samples);
}

// One read at a random place: a seek through the page searches, then the two seconds of pages
// before it decoded for the codec to settle, then the page itself.
void seekAndRead (benchmark::State& state)
{
    auto reader = openReader (oneHourFile());
    std::vector<int> block (1024);
    int* channels[] = {block.data()};
    juce::Random random (42);

    for (auto _ : state)
    {
        // Non-negative, so that every read is a seek into the recording rather than before it.
        const auto start =
            (random.nextInt64() & std::numeric_limits<juce::int64>::max()) % (reader->lengthInSamples - 1024);
        reader->read (channels, 1, start, 1024, false);
    }
}

// The player's skip back by a second from where it plays, and on again: every read a jump, whose
// pages the table already knows, so the time is that of the pages decoded before it.
void skipBackOneSecond (benchmark::State& state)
{
    auto reader = openReader (oneHourFile());
    std::vector<int> block (1024);
    int* channels[] = {block.data()};
    const juce::int64 playing = reader->lengthInSamples / 2;
    bool back = false;

    for (auto _ : state)
    {
        reader->read (channels, 1, back ? playing - (juce::int64) rate : playing, 1024, false);
        back = !back;
    }
}
} // namespace

BENCHMARK (decodeThroughput);
BENCHMARK (openOneHour)->Unit (benchmark::kMicrosecond);
BENCHMARK (readSequentially);
BENCHMARK (seekAndRead)->Unit (benchmark::kMicrosecond);
BENCHMARK (skipBackOneSecond)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
