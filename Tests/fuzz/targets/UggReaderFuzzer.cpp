// Feeds arbitrary bytes to the UGG reader as a recording on disk (the reader only works on files)
// and reads it as the program does: the player's blocks from the start and after seeks, the
// exporter's large blocks, each read followed by the next block as a stream goes on, at the start,
// inside and at the end of the recording. Every read must keep to the samples it was asked for.
// Seeds are in corpus/UggReaderFuzzer; scripts/fuzz.sh runs it.
#include "audio/formats/UGGEncoderAudioFormatReader.h"
#include "fuzz/targets/FuzzScratchFile.h"
#include "fuzz/targets/FuzzTarget.h"
#include "fuzz/targets/GuardedChannels.h"

namespace
{
struct ReadPattern
{
    int blockSize;
    int blocksPerPlace;
    bool everyPlace; // or only the start, the middle and the last block
};

// What the file streams read at a time: the player's deliveries at 48 kHz with 440-sample device
// blocks and at 44.1 kHz with 1024-sample blocks (resampled), each followed by the next as a
// stream goes on; and the exporter's deliveries at 48 kHz, which are mostly silence to fill.
constexpr ReadPattern patterns[] = {{880, 2, true}, {2232, 2, true}, {65536, 1, false}};

bool readAsTheProgramDoes (juce::AudioFormatReader& reader, const ReadPattern& pattern, GuardedChannels& channels)
{
    const auto length = reader.lengthInSamples;
    const auto block = pattern.blockSize;
    const auto places =
        pattern.everyPlace
            ? std::vector<juce::int64>{0, length / 3, length / 2, length - block, length - 100, length - 1, length}
            : std::vector<juce::int64>{0, length / 2, length - block};

    for (const auto place : places)
    {
        for (int i = 0; i < pattern.blocksPerPlace; ++i)
        {
            const auto start = std::max<juce::int64> (0, place) + (juce::int64) i * block;
            reader.read (channels.getPointers(), channels.getNumChannels(), start, block, false);

            if (!channels.areGuardsIntact())
                return false;
        }
    }

    return true;
}

bool run (const std::uint8_t* data, std::size_t size)
{
    static FuzzScratchFile file ("UggReaderFuzzer", ".UGG");

    if (!file.write (data, size))
        return true;

    zelk::UGGEncoderAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (file.getFile().createInputStream().release(), true));

    // Made once, as making them costs more than most runs.
    static GuardedChannels destinations[] = {
        {2, patterns[0].blockSize}, {2, patterns[1].blockSize}, {2, patterns[2].blockSize}};

    for (size_t i = 0; i < std::size (patterns); ++i)
    {
        destinations[i].restoreGuards();

        if (!readAsTheProgramDoes (*reader, patterns[i], destinations[i]))
            return false;
    }

    return true;
}

const FuzzTarget::Registration registration ({"UggReaderFuzzer", run, {"data/damaged-recordings"}});
} // namespace
