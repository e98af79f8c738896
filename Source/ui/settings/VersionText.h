#pragma once

#include "device/FirmwareVersion.h"

#include <juce_core/juce_core.h>

/** A firmware version as the windows show it: "major.minor.patch" in decimal. */
juce::String versionText (juce::uint8 major, juce::uint8 minor, juce::uint8 patch);

/** A unit's firmware version as the windows show it. */
juce::String versionText (const FirmwareVersion& version);
