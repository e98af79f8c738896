#pragma once

#include <juce_core/juce_core.h>

/**
    The metadata keys that carry markers, in the framework's cue naming (its WAV reader uses the
    same): a count, and per marker i (from 0) "Cue<i>Identifier", "Cue<i>Order" and
    "Cue<i>Offset". Keys are matched without regard to case; values are decimal texts.
*/
namespace CueMetadata
{
inline const juce::String numCuePoints{"NumCuePoints"};

inline juce::String identifierKey (int index)
{
    return "Cue" + juce::String (index) + "Identifier";
}

inline juce::String orderKey (int index)
{
    return "Cue" + juce::String (index) + "Order";
}

inline juce::String offsetKey (int index)
{
    return "Cue" + juce::String (index) + "Offset";
}
} // namespace CueMetadata
