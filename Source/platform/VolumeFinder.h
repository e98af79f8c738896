#pragma once

#include <juce_core/juce_core.h>

/**
    Finds the mounted volume that a transmitter presents, by its 32-bit volume serial number
    written as upper-case hexadecimal without leading zeros ("0" for 0).
*/
class VolumeFinder
{
public:
    virtual ~VolumeFinder() = default;

    /** The root path of the first mounted volume whose serial text equals `serial` exactly, or "". */
    virtual juce::String findDriveByVolumeSerial (const juce::String& serial) = 0;

    /** The serial text of a volume serial number: "1A2B3C4D", "A2B3C4D" for 0x0A2B3C4D, "0" for 0. */
    static juce::String serialText (juce::uint32 volumeSerial);
};
