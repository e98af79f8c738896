/*
 * Tests recreatePrivateFolder, which must leave an empty directory with mode 0700 at the given
 * path, whatever was there before. Each test works under a temporary path that is deleted
 * recursively afterwards. modeOf uses lstat, so a symbolic link is measured itself rather than its
 * target.
 */
#include "platform/PrivateFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
class PrivateFolder : public ::testing::Test
{
protected:
    void TearDown() override { root.deleteRecursively(); }

    static int modeOf (const juce::File& file)
    {
        struct stat info;
        // Only the permission and special bits are kept; -1 means the path could not be stat'd.
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    }

    juce::TemporaryFile temporary;
    // The temporary file serves only as a path here; the tests create folders beneath it.
    juce::File root = temporary.getFile();
    juce::File folder = root.getChildFile ("ZELKVEL2");
};
} // namespace

TEST_F (PrivateFolder, IsMadeEmptyAndPrivateWhateverItHeld)
{
    // Nested content and a world-writable mode make the call both empty the folder and tighten its
    // mode.
    ASSERT_TRUE (folder.getChildFile ("inner").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("inner/old.bin").replaceWithText ("old"));
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);

    ASSERT_TRUE (recreatePrivateFolder (folder));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (modeOf (folder), 0700);
}

TEST_F (PrivateFolder, ALinkInItsPlaceIsRemovedAndItsTargetKept)
{
    const auto target = root.getChildFile ("elsewhere");
    ASSERT_TRUE (target.getChildFile ("keep.txt").create());
    // folder becomes a link to target; the call must replace the link itself and leave the target
    // and its file in place.
    ASSERT_TRUE (target.createSymbolicLink (folder, false));

    ASSERT_TRUE (recreatePrivateFolder (folder));
    EXPECT_FALSE (folder.isSymbolicLink());
    EXPECT_TRUE (target.getChildFile ("keep.txt").existsAsFile());
    EXPECT_EQ (modeOf (folder), 0700);
}

TEST_F (PrivateFolder, FailsWhenThePathCannotBeAFolder)
{
    // The parent folders do not exist, so the call must report failure.
    EXPECT_FALSE (recreatePrivateFolder (root.getChildFile ("missing/parent/ZELKVEL2")));
}
