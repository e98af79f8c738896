#include "ui/settings/VersionText.h"

#include "device/FirmwareVersion.h"

juce::String versionText (juce::uint8 major, juce::uint8 minor, juce::uint8 patch)
{
    return FirmwareVersion{major, minor, patch}.toString();
}
