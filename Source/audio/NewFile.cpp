#include "audio/NewFile.h"

#include <cerrno>
#include <cstdio>

juce::File getFreeSibling (const juce::File& wanted)
{
    return wanted.getNonexistentSibling (false);
}

juce::File createNewFile (const juce::File& wanted, const std::function<juce::File (const juce::File&)>& pickFreeName)
{
    constexpr int maximumAttempts = 100;
    juce::Array<juce::File> taken;

    for (int attempt = 0; attempt < maximumAttempts; ++attempt)
    {
        const auto candidate = pickFreeName (wanted);

        // A name the rule offers again was taken in a way it cannot see (a dangling link).
        if (candidate == juce::File() || taken.contains (candidate))
            return {};

        // "x": fails when anything stands at the path, without following a link.
        if (auto* created = std::fopen (candidate.getFullPathName().toRawUTF8(), "wbx"))
        {
            std::fclose (created);
            return candidate;
        }

        if (errno != EEXIST)
            return {};

        taken.add (candidate);
    }

    return {};
}
