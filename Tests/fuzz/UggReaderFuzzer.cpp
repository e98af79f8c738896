// Feeds arbitrary bytes to the UGG reader as a recording on disk (the reader only works on files),
// then reads from the start, the middle and the end, as the scanner, the player and the exporter do.
#include "audio/UGGEncoderAudioFormatReader.h"

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("ugg-fuzz-" + juce::String (getpid()) + ".UGG");

    if (! file.replaceWithData (data, size) && size > 0)
        return 0;

    zelk::UGGEncoderAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (file.createInputStream().release(), true));

    std::vector<int> left (700), right (700);
    int* channels[] = {left.data(), right.data()};
    const auto length = reader->lengthInSamples;

    for (const auto start : {(juce::int64) 0, length / 2, length - 100, length / 3, (juce::int64) 300})
        reader->read (channels, 2, start, 700, false);

    return 0;
}
