/*
 * Packs and unpacks a version's three bytes. A release number holds major in its high byte and
 * minor and patch in one nibble each, so decoded minor and patch never exceed 15.
 */
#include "device/FirmwareVersion.h"

FirmwareVersion FirmwareVersion::fromReleaseNumber (juce::uint16 releaseNumber)
{
    return {(juce::uint8) (releaseNumber >> 8),
            (juce::uint8) ((releaseNumber >> 4) & 0xF),
            (juce::uint8) (releaseNumber & 0xF)};
}

juce::uint32 FirmwareVersion::toNumber() const
{
    // 1.6.8 becomes 0x010608, and the comparison operators compare these numbers.
    return ((juce::uint32) versionMajor << 16) | ((juce::uint32) versionMinor << 8) | versionPatch;
}

juce::String FirmwareVersion::toString() const
{
    return juce::String ((int) versionMajor) + "." + juce::String ((int) versionMinor) + "." +
           juce::String ((int) versionPatch);
}
