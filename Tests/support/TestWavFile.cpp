/*
 * Writes test WAV files through JUCE's WAV writer. Builds signals whose values give away their
 * sample index and channel. Gives each test its own temporary folder, removed with it.
 */
#include "support/TestWavFile.h"

#include <cstdlib>

namespace TestWavFile
{
bool write (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample)
{
    // Deleted first so the new stream starts on an empty file instead of writing after existing
    // data.
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    // Released only once the writer exists: when createWriterFor fails, the unique_ptr still
    // deletes the stream on return.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

float indexSignal (juce::int64 index, int channel)
{
    // Index 0 gives 1/131072 and index 65535 gives 0.5; the pattern repeats every 65536 samples.
    const auto value = (float) (index % 65536 + 1) / 131072.0f;
    return channel % 2 == 0 ? value : -value;
}

juce::AudioBuffer<float> makeIndexSignal (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> samples (numChannels, numSamples);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            samples.setSample (channel, i, indexSignal (i, channel));

    return samples;
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp makes the name and the folder in one step: test programs run in parallel.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("zc-test-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    if (mkdtemp (pattern.data()) != nullptr)
        folder = juce::File (pattern);
    else
        jassertfalse;
}

TemporaryFolder::~TemporaryFolder()
{
    // A failed mkdtemp leaves the default File, which is then not deleted.
    if (folder != juce::File())
        folder.deleteRecursively();
}
} // namespace TestWavFile
