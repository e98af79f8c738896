#pragma once

#include <juce_core/juce_core.h>

/**
    A unit's firmware version: major, minor and patch bytes, ordered as the 24-bit number
    (major << 16) | (minor << 8) | patch. 255.255.255, the default, means that no version is
    known; as a number it lies above every real version, so an unread version is never "older".
*/
struct FirmwareVersion
{
    juce::uint8 versionMajor = 0xFF;
    juce::uint8 versionMinor = 0xFF;
    juce::uint8 versionPatch = 0xFF;

    /** Decodes a USB release number (bcdDevice): 0x0168 is 1.6.8. */
    static FirmwareVersion fromReleaseNumber (juce::uint16 releaseNumber);

    /** The ordering key: (major << 16) | (minor << 8) | patch. */
    juce::uint32 toNumber() const;

    /** "major.minor.patch" in decimal. */
    juce::String toString() const;

    bool operator== (const FirmwareVersion& other) const { return toNumber() == other.toNumber(); }
    bool operator!= (const FirmwareVersion& other) const { return toNumber() != other.toNumber(); }
    bool operator<(const FirmwareVersion& other) const { return toNumber() < other.toNumber(); }
    bool operator> (const FirmwareVersion& other) const { return other < *this; }
    bool operator<= (const FirmwareVersion& other) const { return !(other < *this); }
    bool operator>= (const FirmwareVersion& other) const { return !(*this < other); }
};
