/*
 * Writes a 32-bit volume serial as upper-case hexadecimal, widened so it stays unsigned.
 */
#include "platform/VolumeFinder.h"

juce::String VolumeFinder::serialText (juce::uint32 volumeSerial)
{
    return juce::String::toHexString ((juce::int64) volumeSerial).toUpperCase();
}
