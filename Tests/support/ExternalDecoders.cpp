/*
 * Checks audio files with independent tools. run starts a command, collects its standard output
 * and succeeds only when the command ends with code 0 within the timeout. The decoders have a tool
 * write a TemporaryFile and then read it back, the WAV files through openWav. probe parses
 * ffprobe's JSON instead. A failure at any step gives an empty optional or a result whose ok stays
 * false.
 */
#include "support/ExternalDecoders.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ExternalDecoders
{
std::optional<juce::String> run (const juce::StringArray& command, int timeoutMilliseconds)
{
    juce::ChildProcess process;

    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return {};

    // This reads until the output ends, so the timeout below counts only from then.
    auto output = process.readAllProcessOutput();

    if (!process.waitForProcessToFinish (timeoutMilliseconds) || process.getExitCode() != 0)
        return {};

    return output;
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& wav)
{
    juce::WavAudioFormat format;
    // The reader is told to own the stream, hence the release.
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (wav.createInputStream().release(), true));
}

namespace
{
/** Runs a command that writes the WAV file, then reads that file whole. */
Decoded decodeThrough (const juce::StringArray& command, const juce::File& wav)
{
    Decoded result;

    if (!run (command))
        return result;

    auto reader = openWav (wav);

    if (reader == nullptr)
        return result;

    result.sampleRate = reader->sampleRate;
    // The buffer is sized to the whole file before reading; both channel flags are true so a
    // stereo file fills both rows.
    result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    result.ok = reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}
} // namespace

Decoded decodeMp3 (const juce::File& mp3)
{
    // The temporary file is removed when it goes out of scope, which is after decodeThrough has
    // read it.
    juce::TemporaryFile wav (".wav");
    return decodeThrough ({"mpg123", "-q", "-w", wav.getFile().getFullPathName(), mp3.getFullPathName()},
                          wav.getFile());
}

Decoded resampleWithSox (const juce::File& file, double rate)
{
    // Written as 32-bit floats: no rounding to a depth, no dither.
    juce::TemporaryFile wav (".wav");
    // "rate -v" asks for sox's very high quality; the rate goes as a whole number, e.g. 44100.0
    // becomes "44100".
    return decodeThrough ({"sox",
                           file.getFullPathName(),
                           "-e",
                           "floating-point",
                           "-b",
                           "32",
                           wav.getFile().getFullPathName(),
                           "rate",
                           "-v",
                           juce::String (juce::roundToInt (rate))},
                          wav.getFile());
}

std::optional<std::vector<std::int32_t>> readWordsWithSox (const juce::File& file)
{
    juce::TemporaryFile raw (".raw");

    // -D turns dither off; a headerless raw file of signed 32-bit little-endian words makes the
    // file's bytes the words themselves.
    if (!run ({"sox",
               "-D",
               file.getFullPathName(),
               "-t",
               "raw",
               "-e",
               "signed-integer",
               "-b",
               "32",
               "-L",
               raw.getFile().getFullPathName()}))
        return {};

    juce::MemoryBlock bytes;

    if (!raw.getFile().loadFileAsData (bytes))
        return {};

    // Trailing bytes short of a whole word are dropped.
    std::vector<std::int32_t> words (bytes.getSize() / 4);

    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (std::int32_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4 * i);

    return words;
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
    // ffprobe writes sample_rate and bit_rate as strings; a missing field reads as 0.
    result.sampleRate = stream["sample_rate"].toString().getIntValue();
    result.channels = (int) stream["channels"];
    result.bitRate = stream["bit_rate"].toString().getIntValue();
    result.ok = true;
    return result;
}
} // namespace ExternalDecoders
