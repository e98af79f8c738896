/*
 * check reads the optional whole-number expectations frames, rate and channels, and fails at the
 * first one that is not a whole number. Only when at least one of them is given does it probe the
 * file. Rate and channels are compared with the probe. Frames are compared with the count from a
 * full decode, which is split into frames using the channel count the probe reported. Cue offsets
 * are checked last, straight from the RIFF "cue " chunk, and each failure is returned as a Result
 * naming what was found and what was expected.
 */
#include "simulated/ExportedFileCheck.h"

#include "support/fixtures/ExternalDecoders.h"
#include "support/fixtures/RiffWalker.h"

namespace ExportedFileCheck
{
namespace
{
// Each cue point record is 24 bytes, and its sample offset is the little-endian 32-bit field 20
// bytes into the record.
constexpr size_t cuePointSize = 24;
constexpr size_t cueSampleOffset = 20;

/** An error naming the expectation when it is not a whole number. */
juce::Result readWhole (const juce::var& expectations, const char* key, std::optional<juce::int64>& value)
{
    // A missing key is not an error and leaves value empty.
    if (!expectations.hasProperty (key))
        return juce::Result::ok();

    const auto& given = expectations[key];

    // Doubles, strings and other types are refused, so 44100.0 is refused even though its value is
    // whole.
    if (!given.isInt() && !given.isInt64())
        return juce::Result::fail ("expected \"" + juce::String (key) + "\": a whole number");

    value = (juce::int64) given;
    return juce::Result::ok();
}

juce::Result compare (const char* what, juce::int64 found, std::optional<juce::int64> expected)
{
    // An expectation that was not given always passes.
    if (!expected.has_value() || found == *expected)
        return juce::Result::ok();

    return juce::Result::fail (juce::String (what) + " " + juce::String (found) + ", expected " +
                               juce::String (*expected));
}

/** The frames as the independent decoder of the file's kind delivers them; -1 when it fails. */
juce::int64 decodeFrames (const juce::File& file, int channels)
{
    if (file.hasFileExtension ("mp3"))
    {
        const auto decoded = ExternalDecoders::decodeMp3 (file);
        // The decoded buffer's sample count is taken as the frame count; a failed decode gives -1,
        // which no non-negative expectation matches.
        return decoded.ok ? decoded.samples.getNumSamples() : -1;
    }

    const auto words = ExternalDecoders::readWordsWithSox (file);
    // The words are divided by the channel count, so with 2 channels 96000 words are 48000 frames;
    // a failed read or zero channels gives -1.
    return words.has_value() && channels > 0 ? (juce::int64) words->size() / channels : -1;
}

/** The sample offsets of the cue points, in the chunk's order; nothing without a "cue " chunk. */
std::vector<juce::int64> readCues (const juce::File& file)
{
    const auto walk = walkRiff (file.getFullPathName().toStdString());
    // A file that cannot be walked is treated like one without a cue chunk and gives no offsets.
    const auto* chunk = walk.ok ? walk.find ("cue ") : nullptr;
    std::vector<juce::int64> cues;

    if (chunk == nullptr)
        return cues;

    // The chunk body starts with a 32-bit count of cue points, followed by the records.
    const auto count = (size_t) readLE32 (chunk->body, 0);

    // The count is trusted only as far as whole records fit: a 52-byte body holds records ending
    // at 28 and 52, so at most two are read, whatever the count says.
    for (size_t i = 0; i < count && 4 + (i + 1) * cuePointSize <= chunk->body.size(); ++i)
        cues.push_back (readLE32 (chunk->body, 4 + i * cuePointSize + cueSampleOffset));

    return cues;
}

juce::Result checkCues (const juce::File& file, const juce::var& expected)
{
    if (expected.isVoid())
        return juce::Result::ok();

    // Cues given for a file that is not WAV, or given as anything but an array, are an error in
    // the expectation rather than a mismatch.
    if (!expected.isArray() || !file.hasFileExtension ("wav"))
        return juce::Result::fail ("expected \"cues\": a list of sample offsets, for a WAV file");

    std::vector<juce::int64> wanted;

    for (const auto& offset : *expected.getArray())
        wanted.push_back ((juce::int64) offset);

    const auto found = readCues (file);

    // Order matters: the same offsets in another order fail.
    if (found == wanted)
        return juce::Result::ok();

    const auto join = [] (const std::vector<juce::int64>& offsets)
    {
        juce::StringArray texts;

        for (auto offset : offsets)
            texts.add (juce::String (offset));

        return "[" + texts.joinIntoString (", ") + "]";
    };

    return juce::Result::fail ("cues " + join (found) + ", expected " + join (wanted));
}
} // namespace

juce::Result check (const juce::File& file, const juce::var& expectations)
{
    std::optional<juce::int64> frames, rate, channels;

    for (auto [key, value] : {std::pair ("frames", &frames), {"rate", &rate}, {"channels", &channels}})
        if (auto result = readWhole (expectations, key, *value); result.failed())
            return result;

    // The probe only runs when one of the three is expected, so a check of cues alone needs no
    // probe.
    if (frames.has_value() || rate.has_value() || channels.has_value())
    {
        const auto probe = ExternalDecoders::probe (file);

        if (!probe.ok)
            return juce::Result::fail ("ffprobe does not read it");

        // Rate is compared before channels, and both before frames, so only the first difference
        // is named.
        for (auto result : {compare ("rate", probe.sampleRate, rate), compare ("channels", probe.channels, channels)})
            if (result.failed())
                return result;

        if (frames.has_value())
            if (auto result = compare ("frames", decodeFrames (file, probe.channels), frames); result.failed())
                return result;
    }

    // A missing "cues" key reads as void and passes.
    return checkCues (file, expectations["cues"]);
}
} // namespace ExportedFileCheck
