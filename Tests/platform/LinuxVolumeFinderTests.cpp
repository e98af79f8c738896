/*
 * Tests how LinuxVolumeFinder turns a volume serial into a mount point. FAT-style UUIDs in a fake
 * by-uuid folder give the serials, and a fake mountinfo file gives the mount point of the matching
 * device node. An unmounted match is passed once to a VolumeMounter. Serial formatting, mountinfo
 * decoding, UDisks object paths and DriveSpace on real and missing paths are covered too.
 */
#include "platform/DriveSpace.h"
#include "platform/LinuxVolumeFinder.h"
#include "platform/UDisksVolumeMounter.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// Records each mount request and reports success without mounting anything, so tests can count the
// requests.
struct RecordingMounter : VolumeMounter
{
    bool requestMount (const juce::String& deviceNode) override
    {
        requests.add (deviceNode);
        return true;
    }

    // Refers to a list the test owns and reads, since the mounter itself moves into the finder.
    juce::StringArray& requests;
    explicit RecordingMounter (juce::StringArray& r) : requests (r) {}
};

/** A fake /dev with by-uuid links and a mountinfo file naming the fake device nodes. */
struct FixtureTree
{
    juce::TemporaryFile folder;
    juce::File root = folder.getFile();
    juce::File byUuid = root.getChildFile ("dev/disk/by-uuid");
    juce::File mountInfo = root.getChildFile ("mountinfo");
    juce::StringArray mountLines;

    FixtureTree() { byUuid.createDirectory(); }
    ~FixtureTree() { root.deleteRecursively(); }

    // Creates an empty file as the device node and a relative by-uuid link to it. Returns the
    // node's full path, which mountinfo lines then name.
    juce::String addVolume (const juce::String& uuid, const juce::String& nodeName)
    {
        auto node = root.getChildFile ("dev/" + nodeName);
        node.create();
        const auto target = "../../" + nodeName;
        EXPECT_EQ (::symlink (target.toRawUTF8(), byUuid.getChildFile (uuid).getFullPathName().toRawUTF8()), 0);
        return node.getFullPathName();
    }

    // Appends a line with the filesystem root as fourth field and the mount point as fifth,
    // followed by options, the separator, the type and the source node. The whole file is
    // rewritten each time.
    void mount (const juce::String& node, const juce::String& escapedMountPoint, const juce::String& fsRoot = "/")
    {
        mountLines.add ("36 25 8:17 " + fsRoot + " " + escapedMountPoint +
                        " rw,nosuid,nodev,relatime shared:200 - vfat " + node + " rw,fmask=0022");
        mountInfo.replaceWithText (mountLines.joinIntoString ("\n") + "\n");
    }
};
} // namespace

TEST (VolumeFinder, SerialTextIsUpperCaseHexWithoutLeadingZeros)
{
    struct Case
    {
        juce::uint32 serial;
        const char* text;
    };

    // Leading zeros are dropped and hex digits are upper case, so 0x0A2B3C4D gives A2B3C4D and
    // zero gives 0.
    for (const auto& c :
         {Case{0x1A2B3C4Du, "1A2B3C4D"}, Case{0x0A2B3C4Du, "A2B3C4D"}, Case{0u, "0"}, Case{0xFFFFFFFFu, "FFFFFFFF"}})
        EXPECT_EQ (VolumeFinder::serialText (c.serial), c.text);
}

TEST (VolumeFinder, ParsesOnlyFatStyleUuids)
{
    EXPECT_EQ (LinuxVolumeFinder::parseSerialFromUuid ("1a2b-3C4D"), std::optional<juce::uint32> (0x1A2B3C4Du));
    // Only two groups of four hex digits joined by a dash are taken, in either case. Missing or
    // extra digits, another separator, non-hex characters and full 36-character UUIDs give
    // nothing.
    for (const char* other :
         {"", "1A2B3C4D", "1A2B-3C4", "1A2B-3C4DE", "1A2B_3C4D", "XA2B-3C4D", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"})
        EXPECT_FALSE (LinuxVolumeFinder::parseSerialFromUuid (other).has_value()) << other;
}

TEST (VolumeFinder, FindsTheMountPointOfTheMatchingVolume)
{
    FixtureTree tree;
    const auto other = tree.addVolume ("0000-1234", "sda1");
    const auto wanted = tree.addVolume ("1A2B-3C4D", "sdb1");
    tree.mount (other, "/media/user/OTHER");
    // \040 is the octal escape mountinfo uses for a space, so this mount point contains one.
    tree.mount (wanted, "/media/user/REC\\040DRIVE");

    juce::StringArray requests;
    LinuxVolumeFinder finder (tree.byUuid, tree.mountInfo, std::make_unique<RecordingMounter> (requests));

    struct Case
    {
        const char* serial;
        const char* expected;
    };

    // The query must equal serialText of the UUID exactly. So 0000-1234 is found as 1234, while
    // lower case or a leading zero never matches.
    for (const auto& c : {Case{"1A2B3C4D", "/media/user/REC DRIVE"},
                          Case{"1234", "/media/user/OTHER"},
                          Case{"1a2b3c4d", ""}, // lower case never matches
                          Case{"01234", ""},    // nor a leading zero
                          Case{"DEADBEEF", ""},
                          Case{"", ""}})
        EXPECT_EQ (finder.findDriveByVolumeSerial (c.serial), c.expected) << c.serial;

    // Both matches are already mounted, so the mounter is never asked.
    EXPECT_TRUE (requests.isEmpty());
}

TEST (VolumeFinder, AsksTheMounterOnceForAnUnmountedMatch)
{
    FixtureTree tree;
    const auto node = tree.addVolume ("1A2B-3C4D", "sdc1");
    tree.mount (node, "/srv/sub", "/subfolder"); // a bind mount of a folder is not the volume
    juce::StringArray requests;
    LinuxVolumeFinder finder (tree.byUuid, tree.mountInfo, std::make_unique<RecordingMounter> (requests));

    EXPECT_EQ (finder.findDriveByVolumeSerial ("1A2B3C4D"), "");
    EXPECT_EQ (finder.findDriveByVolumeSerial ("1A2B3C4D"), "");
    // Two failed lookups, but only one request for the node.
    EXPECT_EQ (requests, juce::StringArray (node));

    tree.mount (node, "/media/user/TX");
    // Once a line mounts the volume's root, the same finder returns its mount point.
    EXPECT_EQ (finder.findDriveByVolumeSerial ("1A2B3C4D"), "/media/user/TX");
}

TEST (VolumeFinder, MountPointDecodingAndMalformedLines)
{
    const juce::String info = "garbage\n"
                              "1 2 3\n"
                              "36 25 8:17 / /media/a\\134b\\011c rw - vfat /dev/sdz1 rw\n";
    // Lines with too few fields are skipped; \134 decodes to a backslash and \011 to a tab.
    EXPECT_EQ (LinuxVolumeFinder::findMountPoint (info, "/dev/sdz1"), "/media/a\\b\tc");
    // The source device must match whole: /dev/sdz does not match /dev/sdz1.
    EXPECT_EQ (LinuxVolumeFinder::findMountPoint (info, "/dev/sdz"), "");
}

TEST (VolumeFinder, UDisksObjectPathsAcceptOnlyPlainDeviceNames)
{
    EXPECT_EQ (UDisksVolumeMounter::objectPathFor ("/dev/sdb1"), "/org/freedesktop/UDisks2/block_devices/sdb1");
    EXPECT_EQ (UDisksVolumeMounter::objectPathFor ("/dev/mmcblk0p1"),
               "/org/freedesktop/UDisks2/block_devices/mmcblk0p1");
    // Only /dev/ followed by a plain name is accepted. Names outside /dev, or with a dash, .., or
    // a semicolon, give an empty path.
    for (const char* bad : {"", "sdb1", "/dev/", "/dev/sd-b1", "/tmp/x/../sdb1", "/dev/sdb1;x"})
        EXPECT_EQ (UDisksVolumeMounter::objectPathFor (bad), "") << bad;
}

TEST (DriveSpace, AsksThePathItselfAndGivesZeroForAMissingDrive)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_GT (DriveSpace::getTotalBytes (temp), 0);
    EXPECT_GE (DriveSpace::getTotalBytes (temp), DriveSpace::getFreeBytes (temp));

    // A random name makes a path that does not exist; such a path and a default File both give
    // zero.
    const auto gone = temp.getChildFile ("zc-no-such-drive-" + juce::String (juce::Random().nextInt64()));
    EXPECT_EQ (DriveSpace::getFreeBytes (gone), 0);
    EXPECT_EQ (DriveSpace::getTotalBytes (gone), 0);
    EXPECT_EQ (DriveSpace::getFreeBytes (juce::File()), 0);
}
