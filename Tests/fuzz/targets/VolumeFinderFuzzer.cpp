// Feeds arbitrary text to the volume finder's parsing, as it reads /dev/disk/by-uuid and
// /proc/self/mountinfo: the first line is taken as a by-uuid entry name, the second as the device
// node that entry leads to, and the rest as the mount table, which is read as the finder reads the
// file. A serial taken from a name must be the number its eight hex digits spell.
// Seeds are in corpus/VolumeFinderFuzzer; scripts/fuzz.sh runs it.
#include "fuzz/targets/FuzzTarget.h"
#include "platform/LinuxVolumeFinder.h"

#include <cstdlib>

namespace
{
bool serialIsItsDigits (const juce::String& uuid)
{
    const auto serial = LinuxVolumeFinder::parseSerialFromUuid (uuid);

    if (!serial)
        return true;

    const auto digits = (uuid.substring (0, 4) + uuid.substring (5)).toStdString();
    return digits.size() == 8 && *serial == (juce::uint32) std::strtoul (digits.c_str(), nullptr, 16);
}

bool run (const std::uint8_t* data, std::size_t size)
{
    // As the finder has them: names from the file system, the table as File::loadFileAsString reads it.
    const auto text = juce::String::createStringFromData (data, (int) size);
    const auto uuid = text.upToFirstOccurrenceOf ("\n", false, false);
    const auto rest = text.fromFirstOccurrenceOf ("\n", false, false);
    const auto deviceNode = rest.upToFirstOccurrenceOf ("\n", false, false);
    const auto mountInfo = rest.fromFirstOccurrenceOf ("\n", false, false);

    LinuxVolumeFinder::findMountPoint (mountInfo, deviceNode);
    LinuxVolumeFinder::findMountPoint (mountInfo, "/dev/sdb1");
    return serialIsItsDigits (uuid);
}

const FuzzTarget::Registration registration ({"VolumeFinderFuzzer", run, {}});
} // namespace
