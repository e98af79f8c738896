#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/**
    The independent readers that judge the audio files the program writes: mpg123 decodes MP3
    (gapless, so the sample count is exact), ffprobe reports what a file's stream claims to be,
    JUCE's WAV reader reads WAV files, and sox reads integer samples and resamples.
*/
namespace ExternalDecoders
{
struct Decoded
{
    bool ok = false;
    double sampleRate = 0.0;
    juce::AudioBuffer<float> samples; // channels × frames as mpg123 delivered them
};

/** Decodes an MP3 file with mpg123 into memory. */
Decoded decodeMp3 (const juce::File& mp3);

/** The audio file resampled to the rate by sox's own (linear-phase) resampler, as floats. */
Decoded resampleWithSox (const juce::File& file, double rate);

/** The audio file's samples as sox reads them: 32-bit words with a sample of lower depth in
    their top bits (a 24-bit sample times 256), channels interleaved; nothing when sox fails. */
std::optional<std::vector<std::int32_t>> readWordsWithSox (const juce::File& file);

struct Probe
{
    bool ok = false;
    juce::String codec;
    int sampleRate = 0;
    int channels = 0;
    int bitRate = 0; // bits per second
};

/** What ffprobe says about the first audio stream of the file. */
Probe probe (const juce::File& file);

/** JUCE's own WAV reader on the file, or null when it does not read it. */
std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& wav);

/** Runs a program and returns its standard output, or nothing when it did not end with 0. */
std::optional<juce::String> run (const juce::StringArray& command, int timeoutMilliseconds = 60000);
} // namespace ExternalDecoders
