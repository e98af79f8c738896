#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The file `name` in `folder`, joined as text. JUCE's getChildFile reads a name that starts with
    "~" as a path of its own (a home folder), which would put "~take.wav" outside the folder. */
juce::File getFileInFolder (const juce::File& folder, const juce::String& name);

/** The framework's free-name rule: the file itself, or the first of name2, name3 ... (name_2 when
    the name ends in a digit) that does not exist. */
juce::File getFreeSibling (const juce::File& wanted);

/**
    Creates an empty file under the first free name for `wanted` and returns it, or returns a
    default File when none could be created (no such folder, no permission).

    The file is created exclusively: a name that exists by then (another program took it after
    the check, or a link points elsewhere) is never opened, and the next free name is tried.
    So the caller owns the file it gets and overwrites nothing.
*/
juce::File createNewFile (const juce::File& wanted,
                          const std::function<juce::File (const juce::File&)>& pickFreeName = getFreeSibling);
