#include "audio/export/NewFile.h"

#include <cerrno>
#include <cstdio>

juce::File getFileInFolder (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName().trimCharactersAtEnd ("/") + "/" + name);
}

juce::File getFreeSibling (const juce::File& wanted)
{
    if (!wanted.exists())
        return wanted;

    // The framework's numbering, with every candidate joined to the folder as text.
    const auto folder = wanted.getParentDirectory();
    const auto extension = wanted.getFileExtension();
    auto prefix = wanted.getFileNameWithoutExtension();
    auto number = 1;
    const auto inBrackets = prefix.trim().endsWithChar (')');

    if (inBrackets)
    {
        const auto open = prefix.lastIndexOfChar ('(');
        const auto close = prefix.lastIndexOfChar (')');

        if (open > 0 && close > open && prefix.substring (open + 1, close).containsOnly ("0123456789"))
        {
            number = prefix.substring (open + 1, close).getIntValue();
            prefix = prefix.substring (0, open);
        }
    }

    for (;;)
    {
        auto name = prefix;

        if (inBrackets)
            name << '(' << ++number << ')';
        else
            name << (juce::CharacterFunctions::isDigit (prefix.getLastCharacter()) ? "_" : "") << ++number;

        const auto candidate = getFileInFolder (folder, name + extension);

        if (!candidate.exists())
            return candidate;
    }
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
