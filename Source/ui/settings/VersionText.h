#pragma once

#include <juce_core/juce_core.h>

/** A firmware version as the windows show it: "major.minor.patch" in decimal. */
juce::String versionText (juce::uint8 major, juce::uint8 minor, juce::uint8 patch);
