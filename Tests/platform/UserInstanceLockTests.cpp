/*
 * Tests UserInstanceLock, a lock file kept in a per-user runtime folder, and findRuntimeFolder,
 * which picks that folder from a variable or falls back to a per-user folder inside a temporary
 * directory. The fixture creates a fresh root directory for each test and removes it afterwards.
 * makeFolder creates folders with an exact mode, and fallbackIn names the fallback the code is
 * expected to use. Only the first holder in a folder holds the lock. A folder that is missing or
 * not private to the user leaves the program without a lock rather than stopping it.
 */
#include "platform/UserInstanceLock.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class UserInstanceLockTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (root.createDirectory()); }
    void TearDown() override { root.deleteRecursively(); }

    /** A folder with this mode, made by this user. */
    juce::File makeFolder (const char* name, int mode) const
    {
        // A failed creation is reported but not fatal, so chmod still runs and the caller still
        // gets the path.
        const auto folder = root.getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());
        ::chmod (folder.getFullPathName().toRawUTF8(), (mode_t) mode);
        return folder;
    }

    juce::File fallbackIn (const juce::File& temporary) const
    {
        // The name the tests expect for the fallback folder: a fixed prefix followed by the
        // numeric user id.
        return temporary.getChildFile ("zelk-corvane-" + juce::String ((int) ::getuid()));
    }

    juce::TemporaryFile temporary;
    juce::File root = temporary.getFile();
};
} // namespace

TEST_F (UserInstanceLockTest, OneHolderPerFolderUntilItGoes)
{
    const auto mine = makeFolder ("mine", 0700), anotherUsers = makeFolder ("other", 0700);

    // Held in a unique_ptr so that the first holder can be destroyed mid-test to release the lock.
    auto first = std::make_unique<UserInstanceLock> ("Zelk Corvane.lock", mine);
    EXPECT_TRUE (first->isHeld());

    // A second lock on the same file in the same folder is refused while the first exists, and it
    // reports that someone else holds it.
    UserInstanceLock second ("Zelk Corvane.lock", mine);
    EXPECT_FALSE (second.isHeld());
    EXPECT_TRUE (second.isHeldElsewhere());

    // A different folder means a different lock file, so this lock is held on its own.
    UserInstanceLock elsewhere ("Zelk Corvane.lock", anotherUsers);
    EXPECT_TRUE (elsewhere.isHeld()) << "another runtime folder is another user's rule";

    first.reset();
    // The file left by the first holder may remain on disk, yet a new lock on it succeeds.
    UserInstanceLock third ("Zelk Corvane.lock", mine);
    EXPECT_TRUE (third.isHeld()) << "the lock goes with its holder, the file may stay";
}

TEST_F (UserInstanceLockTest, WithoutAFolderThereIsNoLockAndNothingStopsTheProgram)
{
    // Both an empty File and a folder that does not exist give a lock that is neither held nor
    // reported as held elsewhere.
    for (const auto& folder : {juce::File(), root.getChildFile ("missing")})
    {
        UserInstanceLock lock ("Zelk Corvane.lock", folder);
        EXPECT_FALSE (lock.isHeld()) << folder.getFullPathName();
        EXPECT_FALSE (lock.isHeldElsewhere()) << folder.getFullPathName();
    }
}

// One value for the runtime variable; runtimeChosen says whether findRuntimeFolder should return
// it rather than the fallback.
struct RuntimeCase
{
    const char* name;
    const char* runtimeEntry; // under the test's root; "" leaves the variable empty
    int runtimeMode;          // -1: the entry is a link to a private folder, -2: no such entry
    bool runtimeChosen;
};

class RuntimeFolderChoice : public ::testing::WithParamInterface<RuntimeCase>, public UserInstanceLockTest
{
};

TEST_P (RuntimeFolderChoice, TakesOnlyAFolderPrivateToTheUser)
{
    const auto& c = GetParam();
    juce::String variable;

    // An empty runtimeEntry leaves the variable empty; otherwise the variable names root/entry,
    // whether or not anything is made there.
    if (juce::String (c.runtimeEntry).isNotEmpty())
    {
        const auto entry = root.getChildFile (c.runtimeEntry);
        variable = entry.getFullPathName();

        if (c.runtimeMode == -1)
            ASSERT_TRUE (makeFolder ("target", 0700).createSymbolicLink (entry, false));
        else if (c.runtimeMode >= 0)
            makeFolder (c.runtimeEntry, c.runtimeMode);
    }

    // Sticky and world-writable (mode 01777), as a shared temporary directory is.
    const auto temporary = makeFolder ("tmp", 01777);
    const auto chosen = UserInstanceLock::findRuntimeFolder (variable, temporary);

    // When the variable is taken, no fallback may have been created; otherwise the fallback must
    // exist as a real directory with mode 0700, and lstat makes sure a link does not pass.
    if (c.runtimeChosen)
    {
        EXPECT_EQ (chosen, juce::File (variable));
        EXPECT_FALSE (fallbackIn (temporary).exists());
    }
    else
    {
        EXPECT_EQ (chosen, fallbackIn (temporary));
        struct stat info;
        ASSERT_EQ (::lstat (chosen.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, 0700u);
    }
}

// Only a real folder with mode 0700 is taken; an unset variable, a missing folder, mode 0755 and a
// link, even one to a private folder, all lead to the fallback.
INSTANTIATE_TEST_SUITE_P (Variables,
                          RuntimeFolderChoice,
                          ::testing::Values (RuntimeCase{"privateFolder", "run", 0700, true},
                                             RuntimeCase{"unset", "", 0, false},
                                             RuntimeCase{"missingFolder", "run", -2, false},
                                             RuntimeCase{"readableByOthers", "run", 0755, false},
                                             RuntimeCase{"linkToAPrivateFolder", "run", -1, false}),
                          CaseName());

TEST_F (UserInstanceLockTest, ARelativeVariableIsNotTaken)
{
    const auto temporary = makeFolder ("tmp", 01777);
    // A relative value is not taken, and the fallback is used instead.
    EXPECT_EQ (UserInstanceLock::findRuntimeFolder ("run/user", temporary), fallbackIn (temporary));
}

// Someone made the fallback's name first (in /tmp anybody can): it is not used, and the program
// runs without the lock rather than share a folder it does not own alone.
TEST_F (UserInstanceLockTest, AFallbackThatIsNotPrivateIsRefused)
{
    const auto temporary = makeFolder ("tmp", 01777);
    const auto squatted = fallbackIn (temporary);

    // A fallback made by someone else with mode 0777 makes findRuntimeFolder return an empty File.
    ASSERT_TRUE (squatted.createDirectory());
    ::chmod (squatted.getFullPathName().toRawUTF8(), 0777);
    EXPECT_EQ (UserInstanceLock::findRuntimeFolder ({}, temporary), juce::File());

    ASSERT_TRUE (squatted.deleteRecursively());
    // The same holds when the fallback's name is a link, even one to a private folder this user
    // made.
    ASSERT_TRUE (makeFolder ("decoy", 0700).createSymbolicLink (squatted, false));
    EXPECT_EQ (UserInstanceLock::findRuntimeFolder ({}, temporary), juce::File());
}
