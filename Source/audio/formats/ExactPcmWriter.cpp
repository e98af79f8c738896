#include "audio/formats/ExactPcmWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Samples converted per call of the writer underneath.
constexpr int rowLength = 4096;

/** A float sample as a 32-bit PCM word: the nearest of the depth's steps (fullScale of them
    from 0 to 1), held inside its range, in the top bits. */
int toPcmWord (float sample, double fullScale, int shift)
{
    if (std::isnan (sample))
        return 0;

    const auto step = juce::roundToInt (juce::jlimit (-fullScale, fullScale - 1.0, (double) sample * fullScale));
    return (int) ((std::uint32_t) step << shift);
}
} // namespace

ExactPcmWriter::ExactPcmWriter (std::unique_ptr<juce::AudioFormatWriter> pcmWriter)
    : juce::AudioFormatWriter (nullptr,
                               pcmWriter->getFormatName(),
                               pcmWriter->getSampleRate(),
                               (unsigned int) pcmWriter->getNumChannels(),
                               (unsigned int) pcmWriter->getBitsPerSample()),
      writer (std::move (pcmWriter)), words ((size_t) numChannels, std::vector<int> ((size_t) rowLength)),
      rows ((size_t) numChannels + 1, nullptr)
{
    jassert (!writer->isFloatingPoint() && bitsPerSample >= 8 && bitsPerSample <= 32);
    usesFloatingPointData = true;

    for (size_t channel = 0; channel < words.size(); ++channel)
        rows[channel] = words[channel].data();
}

ExactPcmWriter::~ExactPcmWriter() = default;

bool ExactPcmWriter::write (const int** samples, int numSamples)
{
    const auto** channels = reinterpret_cast<const float**> (samples);

    const auto fullScale = std::ldexp (1.0, (int) bitsPerSample - 1);
    const auto shift = 32 - (int) bitsPerSample;

    // The list of channels ends with a null; the channels it does not give are silent.
    size_t given = 0;

    while (given < words.size() && channels[given] != nullptr)
        ++given;

    for (size_t channel = given; channel < words.size(); ++channel)
        std::fill (words[channel].begin(), words[channel].end(), 0);

    for (int done = 0; done < numSamples; done += rowLength)
    {
        const auto count = juce::jmin (rowLength, numSamples - done);

        for (size_t channel = 0; channel < given; ++channel)
            for (int i = 0; i < count; ++i)
                words[channel][(size_t) i] = toPcmWord (channels[channel][done + i], fullScale, shift);

        if (!writer->write (rows.data(), count))
            return false;
    }

    return true;
}

bool ExactPcmWriter::flush()
{
    return writer->flush();
}
