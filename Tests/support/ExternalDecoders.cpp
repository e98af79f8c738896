#include "support/ExternalDecoders.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ExternalDecoders
{
std::optional<juce::String> run (const juce::StringArray& command, int timeoutMilliseconds)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    auto output = process.readAllProcessOutput();

    if (!process.waitForProcessToFinish (timeoutMilliseconds) || process.getExitCode() != 0)
        return {};

    return output;
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& wav)
{
    juce::WavAudioFormat format;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (wav.createInputStream().release(), true));
}

Decoded decodeMp3 (const juce::File& mp3)
{
    Decoded result;
    juce::TemporaryFile wav (".wav");

    if (!run ({"mpg123", "-q", "-w", wav.getFile().getFullPathName(), mp3.getFullPathName()}))
        return result;

    auto reader = openWav (wav.getFile());

    if (reader == nullptr)
        return result;

    result.sampleRate = reader->sampleRate;
    result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    result.ok = reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

Probe probe (const juce::File& file)
{
    Probe result;
    const auto output = run (
        {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_streams", "-of", "json", file.getFullPathName()});

    if (!output)
        return result;

    const auto json = juce::JSON::parse (*output);
    const auto* streams = json["streams"].getArray();

    if (streams == nullptr || streams->isEmpty())
        return result;

    const auto& stream = streams->getReference (0);
    result.codec = stream["codec_name"].toString();
    result.sampleRate = stream["sample_rate"].toString().getIntValue();
    result.channels = (int) stream["channels"];
    result.bitRate = stream["bit_rate"].toString().getIntValue();
    result.ok = true;
    return result;
}
} // namespace ExternalDecoders
