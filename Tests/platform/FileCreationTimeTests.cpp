#include "platform/FileCreationTime.h"

#include <gtest/gtest.h>

TEST (FileCreationTime, IsZeroForWhatDoesNotExist)
{
    juce::TemporaryFile missing;
    EXPECT_EQ (FileCreationTime::system().getCreationTimeMs (missing.getFile()), 0);
    EXPECT_EQ (FileCreationTime::system().getCreationTimeMs (juce::File()), 0);
}

TEST (FileCreationTime, IsTheBirthTimeNotTheModificationTime)
{
    juce::TemporaryFile temporary;
    const auto file = temporary.getFile();
    const auto before = juce::Time::currentTimeMillis();
    ASSERT_TRUE (file.replaceWithText ("recording"));
    const auto after = juce::Time::currentTimeMillis();

    // Moving the modification time far back changes the inode's change time too, which is what
    // JUCE reports as the creation time on Linux; the birth time stays.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (2001, 0, 1, 12, 0)));
    const auto born = FileCreationTime::system().getCreationTimeMs (file);

    if (born == 0)
        GTEST_SKIP() << "the filesystem under " << file.getFullPathName() << " keeps no birth times";

    // Filesystem timestamps come from a coarser clock than the one read here.
    EXPECT_GE (born, before - 1000);
    EXPECT_LE (born, after + 1000);
}
