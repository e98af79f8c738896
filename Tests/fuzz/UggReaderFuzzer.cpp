// Feeds arbitrary bytes to the UGG reader as a recording on disk (the reader only works on files),
// then reads from the start, the middle and the end, as the scanner, the player and the exporter do.
// Seeds (one small recording of each kind) are in corpus/UggReaderFuzzer; a run, from the build folder:
//   mkdir -p corpus && Tests/UggReaderFuzzer corpus ../Tests/fuzz/corpus/UggReaderFuzzer -max_total_time=600
#include "audio/UGGEncoderAudioFormatReader.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("ugg-fuzz-" + juce::String (getpid()) + ".UGG");

    // Plain stdio: JUCE's file streams sync to disk on every flush, which would cost more than the run.
    std::unique_ptr<FILE, int (*) (FILE*)> out (fopen (file.getFullPathName().toRawUTF8(), "wb"), fclose);
    if (out == nullptr || fwrite (data, 1, size, out.get()) != size)
        return 0;
    out.reset();

    zelk::UGGEncoderAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    std::vector<int> left (700), right (700);
    int* channels[] = {left.data(), right.data()};
    const auto length = reader->lengthInSamples;

    for (const auto start : {(juce::int64) 0, length / 2, length - 100, length / 3, (juce::int64) 300})
        reader->read (channels, 2, start, 700, false);

    return 0;
}
