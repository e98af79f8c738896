/*
 * Loads the committed golden vectors from the test source folder and gives tests two helpers
 * computed apart from the decoder: one step of the noise register and a sine generator. load reads
 * the packets file as length-prefixed packets and the samples file as 32-bit integers, and returns
 * an empty Vector on any failure.
 */
#include "support/UggTestData.h"

#include <cmath>

namespace UggTestData
{
Vector load (const juce::String& name)
{
    const auto folder = juce::File (ZC_TEST_SOURCE_DIR).getChildFile ("data/ugg");
    juce::MemoryBlock packets, samples;

    if (!folder.getChildFile (name + ".packets").loadFileAsData (packets) ||
        !folder.getChildFile (name + ".samples").loadFileAsData (samples) || samples.getSize() % 4 != 0)
        return {};

    Vector vector;
    juce::MemoryInputStream in (packets, false);

    while (!in.isExhausted())
    {
        const auto length = in.readInt();
        // A negative length or one running past the end makes the file malformed, so the whole
        // vector is dropped.
        if (length < 0 || length > in.getNumBytesRemaining())
            return {};

        std::vector<std::uint8_t> packet ((size_t) length);
        in.read (packet.data(), length);
        vector.packets.push_back (std::move (packet));
    }

    juce::MemoryInputStream sampleIn (samples, false);
    while (!sampleIn.isExhausted())
        vector.samples.push_back (sampleIn.readInt());

    return vector;
}

std::uint32_t nextNoise (std::uint32_t r)
{
    return (r & 1) != 0 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
}

std::vector<std::int32_t> makeSine (int numSamples, double frequency, double amplitude)
{
    std::vector<std::int32_t> samples ((size_t) numSamples);
    // The rate is fixed at 48 kHz, and amplitude 1.0 reaches full int32 scale: frequency 12000 at
    // i = 1 gives sin(pi/2), the peak.
    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = (std::int32_t) (
            amplitude * 2147483647.0 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / 48000.0));
    return samples;
}
} // namespace UggTestData
