/*
 * Maps a FAT or exFAT volume serial to the folder where that volume is mounted.
 * findDriveByVolumeSerial walks the by-uuid folder and keeps each name whose parsed serial prints
 * as the requested text. It resolves each kept link to its device node and looks that node up in
 * the mountinfo text, which it reads once per search. A matching node with no whole-filesystem
 * mount goes to the mounter, at most once per retry interval per node, and the search goes on
 * through the other entries.
 */
#include "platform/LinuxVolumeFinder.h"

#include "platform/UDisksVolumeMounter.h"

#include <climits>
#include <cstdlib>

namespace
{
/** mountinfo writes space, tab, newline and backslash in a path as \ooo octal escapes. */
juce::String decodeOctalEscapes (const juce::String& field)
{
    juce::MemoryOutputStream out;
    const auto* text = field.toRawUTF8();

    for (size_t i = 0; text[i] != 0; ++i)
    {
        const auto isOctal = [] (char c) { return c >= '0' && c <= '7'; };

        // The && stops at the first non-octal character, so a backslash near the end never reads
        // past the terminator. Example: \040 gives (0<<6)|(4<<3)|0 = 32, a space.
        if (text[i] == '\\' && isOctal (text[i + 1]) && isOctal (text[i + 2]) && isOctal (text[i + 3]))
        {
            out.writeByte ((char) (((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0')));
            i += 3;
        }
        else
        {
            out.writeByte (text[i]);
        }
    }

    return out.toUTF8();
}

juce::String resolveLink (const juce::File& link)
{
    char resolved[PATH_MAX];

    // realpath follows the by-uuid link to its device node; a dangling link gives "" and the
    // caller skips that entry.
    if (::realpath (link.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    return juce::String::fromUTF8 (resolved);
}
} // namespace

LinuxVolumeFinder::LinuxVolumeFinder (juce::File byUuid,
                                      juce::File mountInfo,
                                      std::unique_ptr<VolumeMounter> volumeMounter,
                                      int retryIntervalMs)
    : byUuidFolder (std::move (byUuid)), mountInfoFile (std::move (mountInfo)), mounter (std::move (volumeMounter)),
      mountRetryIntervalMs (retryIntervalMs)
{
}

std::unique_ptr<LinuxVolumeFinder> LinuxVolumeFinder::createForSystem()
{
    return std::make_unique<LinuxVolumeFinder> (
        juce::File ("/dev/disk/by-uuid"), juce::File ("/proc/self/mountinfo"), std::make_unique<UDisksVolumeMounter>());
}

std::optional<juce::uint32> LinuxVolumeFinder::parseSerialFromUuid (const juce::String& uuid)
{
    constexpr auto hexDigits = "0123456789abcdefABCDEF";

    // Only the four-dash-four form passes, and any longer UUID fails on length alone.
    if (uuid.length() != 9 || uuid[4] != '-')
        return {};

    const auto digits = uuid.substring (0, 4) + uuid.substring (5);

    if (!digits.containsOnly (hexDigits))
        return {};

    // Eight hex digits always fit 32 bits: "1A2B-3C4D" gives 0x1A2B3C4D.
    return (juce::uint32) digits.getHexValue64();
}

juce::String LinuxVolumeFinder::findMountPoint (const juce::String& mountInfo, const juce::String& deviceNode)
{
    // id parent major:minor root mountpoint options [optional fields] - fstype source superoptions
    for (const auto& line : juce::StringArray::fromLines (mountInfo))
    {
        juce::StringArray fields;
        // Splitting on single spaces works because a space inside a path is written as \040.
        fields.addTokens (line, " ", {});

        const auto separator = fields.indexOf ("-");

        // A separator at index 6 or later means the five fixed fields are there, and separator + 2
        // must index the source field.
        if (separator < 6 || separator + 2 >= fields.size())
            continue;

        // Only a mount of the whole filesystem shows the recordings at its root.
        if (fields[3] == "/" && decodeOctalEscapes (fields[separator + 2]) == deviceNode)
            return decodeOctalEscapes (fields[4]);
    }

    return {};
}

juce::String LinuxVolumeFinder::findDriveByVolumeSerial (const juce::String& serial)
{
    if (serial.isEmpty())
        return {};

    const auto mountInfo = mountInfoFile.loadFileAsString();

    for (const auto& entry :
         juce::RangedDirectoryIterator (byUuidFolder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto uuid = entry.getFile().getFileName();
        const auto volumeSerial = parseSerialFromUuid (uuid);

        // The comparison is on the text from serialText, so the caller must pass the serial in
        // that same form.
        if (!volumeSerial || serialText (*volumeSerial) != serial)
            continue;

        const auto deviceNode = resolveLink (entry.getFile());

        if (deviceNode.isEmpty())
            continue;

        const auto mountPoint = findMountPoint (mountInfo, deviceNode);

        if (mountPoint.isNotEmpty())
            return mountPoint;

        // If the volume is not mounted, a mount is requested and the search goes on; this call
        // still returns "" for that volume.
        requestMountOnce (deviceNode);
    }

    return {};
}

void LinuxVolumeFinder::requestMountOnce (const juce::String& deviceNode)
{
    if (mounter == nullptr)
        return;

    // Monotonic: a change of the system clock neither repeats nor holds back a request.
    const auto now = juce::Time::getMillisecondCounter();
    const auto previous = lastMountRequest.find (deviceNode);

    // The unsigned difference survives the counter's wrap: a previous 0xFFFFFF00 and now
    // 0x00000100 give 512, under 5000, so there is no second request.
    if (previous != lastMountRequest.end() &&
        (juce::uint32) (now - previous->second) < (juce::uint32) mountRetryIntervalMs)
        return;

    lastMountRequest[deviceNode] = now;
    mounter->requestMount (deviceNode);
}
