#include "ui/settings/VersionText.h"

// Both overloads show a version through FirmwareVersion::toString; the three-number overload
// builds a FirmwareVersion first.
juce::String versionText (juce::uint8 major, juce::uint8 minor, juce::uint8 patch)
{
    return versionText (FirmwareVersion{major, minor, patch});
}

juce::String versionText (const FirmwareVersion& version)
{
    return version.toString();
}
