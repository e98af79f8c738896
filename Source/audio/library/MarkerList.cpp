/*
 * Reads a file's cue metadata and turns its offsets into marker positions. findCueOffsets collects
 * the offsets by index, and parseDecimal reads both the claimed count and each offset's text.
 * readMarkers then emits positions for indices 0 up to the smaller of the claimed count and the
 * number of offsets found.
 */
#include "audio/library/MarkerList.h"

#include "audio/formats/CueMetadata.h"
#include "audio/library/RecordingInfo.h"

#include <limits>
#include <map>

namespace
{
/** A decimal number as C reads one: leading spaces, a sign, then digits up to the first other
    character; 0 when there are none. Values beyond 64 bits saturate. */
juce::int64 parseDecimal (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    // Example: " -12x" skips the space, records the sign, reads 12 and stops at 'x', giving -12.
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    constexpr auto limit = (std::uint64_t) std::numeric_limits<juce::int64>::max();
    std::uint64_t value = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = juce::jmin (limit, value * 10 + (std::uint64_t) (*p - '0'));

    return negative ? -(juce::int64) value : (juce::int64) value;
}

/** Every "Cue<i>Offset" entry by its index i (written as the decimal text of i, as readers make it). */
std::map<int, std::uint32_t> findCueOffsets (const juce::StringPairArray& metadata)
{
    std::map<int, std::uint32_t> offsets;
    const auto& keys = metadata.getAllKeys();

    for (int k = 0; k < keys.size(); ++k)
    {
        const auto& key = keys[k];

        if (!key.startsWithIgnoreCase ("Cue") || !key.endsWithIgnoreCase ("Offset"))
            continue;

        // Takes the text between "Cue" and "Offset", so "Cue12Offset" gives "12" and "CueOffset"
        // gives an empty string, which is skipped.
        const auto indexText = key.substring (3, key.length() - 6);

        if (indexText.isEmpty() || indexText.length() > 9 || !indexText.containsOnly ("0123456789"))
            continue;

        const auto index = indexText.getIntValue();

        // Only the canonical form is kept: "Cue7Offset" gives index 7, but "Cue07Offset" fails the
        // round trip and is ignored.
        if (juce::String (index) == indexText)
            offsets.emplace (index, (std::uint32_t) parseDecimal (metadata.getAllValues()[k]));
    }

    return offsets;
}
} // namespace

void readMarkers (const juce::String& path, MarkerList& markers, juce::AudioFormatManager& formats)
{
    markers.positions.clear();

    juce::StringPairArray metadata (true);
    double fileRate = 0.0;
    readRecordingInfo (path, metadata, fileRate, formats);

    if (fileRate <= 0.0)
        return;

    if (markers.sampleRate == 0.0)
        markers.sampleRate = fileRate;

    const auto ratio = markers.sampleRate / fileRate;
    const auto claimed = parseDecimal (metadata.getValue (CueMetadata::numCuePoints, "0"));
    const auto offsets = findCueOffsets (metadata);
    // Example: a claim of 5 with offsets for indices 0, 1 and 3 gives 3 markers. Index 2 has no
    // offset, so the loop below records 0 for it.
    const auto count = (int) juce::jlimit<juce::int64> (0, (juce::int64) offsets.size(), claimed);

    markers.positions.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto found = offsets.find (i);
        const auto offset = found != offsets.end() ? found->second : 0u;
        // Example: with a list rate of 48000 and a file rate of 44100, offset 44100 becomes 48000.
        markers.positions.push_back ((std::uint64_t) ((double) offset * ratio));
    }
}
