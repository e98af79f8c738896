/*
 * Checks that createNewFile makes an empty file at the first free name beside the wanted one and
 * leaves every file already there untouched. Where it cannot create a file, it must return an
 * empty juce::File. The parameterised cases fill a temporary folder with existing names, then
 * compare the returned file with the expected name. The fixture cases cover a name taken between
 * choosing and creating, a dangling symbolic link at the wanted name, and a missing parent folder.
 */
#include "audio/export/NewFile.h"
#include "support/CaseName.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

namespace
{
// One naming scenario: the files placed in the folder first, the name asked for, and the name
// createNewFile must return. name labels the test instance.
struct NamingCase
{
    const char* name;
    const char* wanted;
    std::vector<const char*> existing;
    const char* expected;
};

class NewFileNaming : public ::testing::TestWithParam<NamingCase>
{
protected:
    // Turns a bare name into a file in this fixture's own temporary folder.
    juce::File child (const char* name) const { return getFileInFolder (folder.getFolder(), name); }

    TestWavFile::TemporaryFolder folder;
};
} // namespace

TEST_P (NewFileNaming, CreatesTheFirstFreeNameAndLeavesOthersAlone)
{
    const auto& c = GetParam();

    // Each existing file gets known text, so the last loop can tell whether createNewFile
    // overwrote or truncated it.
    for (auto* name : c.existing)
        ASSERT_TRUE (child (name).replaceWithText ("theirs"));

    const auto created = createNewFile (child (c.wanted));
    EXPECT_EQ (created, child (c.expected));
    EXPECT_TRUE (created.existsAsFile());
    // A size of zero shows the file is newly made, not one of the pre-filled files reused.
    EXPECT_EQ (created.getSize(), 0);

    for (auto* name : c.existing)
        EXPECT_EQ (child (name).loadFileAsString(), "theirs");
}

// As the cases show, a taken name gets 2, then 3, before the extension. A name ending in a digit
// gets _2, so REC00001 does not run on into REC000012. A bracketed (1) counts up to (2). Only the
// whole name counts, so take.mp3 is free beside take.wav.
INSTANTIATE_TEST_SUITE_P (
    Names,
    NewFileNaming,
    ::testing::Values (NamingCase{"free", "take.wav", {}, "take.wav"},
                       NamingCase{"taken", "take.wav", {"take.wav"}, "take2.wav"},
                       NamingCase{"takenTwice", "take.wav", {"take.wav", "take2.wav"}, "take3.wav"},
                       NamingCase{"endsInDigit", "REC00001.wav", {"REC00001.wav"}, "REC00001_2.wav"},
                       NamingCase{"otherExtensionFree", "take.mp3", {"take.wav"}, "take.mp3"},
                       NamingCase{"bracketed", "take (1).wav", {"take (1).wav"}, "take (2).wav"},
                       NamingCase{"tildeFree", "~take.wav", {}, "~take.wav"},
                       NamingCase{"tildeTaken", "~take.wav", {"~take.wav"}, "~take2.wav"}),
    CaseName());

class NewFile : public ::testing::Test
{
protected:
    TestWavFile::TemporaryFolder folder;
};

TEST_F (NewFile, ANameTakenAfterTheCheckIsLeftToItsOwner)
{
    const auto wanted = folder.getChildFile ("take.wav");
    // Counts how often createNewFile asks the lambda for a name.
    int calls = 0;

    // Another program creates the free name right after the rule picked it.
    const auto created = createNewFile (wanted,
                                        [&] (const juce::File& w)
                                        {
                                            // getFreeSibling picks the name. On the first call the
                                            // lambda then fills that name itself, so creating
                                            // there must fail and createNewFile must ask again.
                                            auto free = getFreeSibling (w);

                                            if (++calls == 1)
                                                free.replaceWithText ("theirs");

                                            return free;
                                        });

    // The second pick is take2.wav. take.wav keeps the other writer's text, so it was never opened
    // for writing. Two calls mean exactly one retry.
    EXPECT_EQ (created, folder.getChildFile ("take2.wav"));
    EXPECT_EQ (wanted.loadFileAsString(), "theirs");
    EXPECT_EQ (calls, 2);
}

TEST_F (NewFile, NeverWritesThroughALink)
{
    const auto elsewhere = folder.getChildFile ("elsewhere.wav");
    const auto wanted = folder.getChildFile ("take.wav");
    ASSERT_TRUE (elsewhere.createSymbolicLink (wanted, false)); // take.wav -> elsewhere.wav, which does not exist

    // At a link, creation is refused with an empty File rather than followed, and the link's
    // target is not created.
    EXPECT_EQ (createNewFile (wanted), juce::File());
    EXPECT_FALSE (elsewhere.exists());
}

TEST_F (NewFile, GivesNothingWhereNothingCanBeCreated)
{
    // No folders are made on the way, and the empty File signals the failure.
    EXPECT_EQ (createNewFile (folder.getChildFile ("missing").getChildFile ("take.wav")), juce::File());
}
