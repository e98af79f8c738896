#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Test recordings written by JUCE's own WAV writer, and signals that show where a sample came from. */
namespace TestWavFile
{
/** Writes the samples as a WAV file (32-bit float by default) over the file; false on failure. */
bool write (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bitsPerSample = 32);

/** A distinct value for every sample index and channel (exact in 32-bit float files), so that a
    test can tell which file sample it is looking at: (index % 65536 + 1) / 131072, negated on
    odd channels. */
float indexSignal (juce::int64 index, int channel);

/** numSamples samples of indexSignal on numChannels channels. */
juce::AudioBuffer<float> makeIndexSignal (int numChannels, int numSamples);

/** A folder of its own under the system's temporary folder, deleted with its contents. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }
    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};
} // namespace TestWavFile
