// Starts the real program under the test's X display (Xvfb in CI) and checks the things a person
// would: the window appears with its title, a second launch of the same user exits at once while
// another user's launch runs, SIGTERM quits cleanly.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
/**
    What a user of the program has of their own: a home folder (the settings go there) and a
    private runtime folder (the one-instance lock goes there). The program never sees the real ones.
*/
class TestUser
{
public:
    TestUser()
    {
        EXPECT_TRUE (home.createDirectory());
        EXPECT_TRUE (runtime.createDirectory());
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

        const std::map<juce::String, juce::String> own{{"HOME", home.getFullPathName()},
                                                       {"XDG_RUNTIME_DIR", runtime.getFullPathName()}};

        for (auto** entry = environ; *entry != nullptr; ++entry)
            if (own.count (juce::String (*entry).upToFirstOccurrenceOf ("=", false, false)) == 0)
                entries.emplace_back (*entry);

        for (auto& [name, value] : own)
            entries.push_back ((name + "=" + value).toStdString());

        for (auto& entry : entries)
            pointers.push_back (entry.data());

        pointers.push_back (nullptr);
    }

    ~TestUser()
    {
        home.deleteRecursively();
        runtime.deleteRecursively();
    }

    char** getEnvironment() { return pointers.data(); }

    juce::TemporaryFile homeFolder, runtimeFolder;
    const juce::File home = homeFolder.getFile(), runtime = runtimeFolder.getFile();

private:
    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

/** One start of the program; a process that still runs when this goes (a failed check) is killed. */
class LaunchedProgram
{
public:
    LaunchedProgram (const char* path, TestUser& user)
    {
        char* argv[] = {const_cast<char*> (path), nullptr};
        if (posix_spawn (&pid, path, nullptr, nullptr, argv, user.getEnvironment()) != 0)
            pid = -1;
    }

    ~LaunchedProgram()
    {
        if (isRunning())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    LaunchedProgram (const LaunchedProgram&) = delete;
    LaunchedProgram& operator= (const LaunchedProgram&) = delete;

    bool started() const { return pid > 0; }
    pid_t getPid() const { return pid; }

    /** Waits up to timeoutMs for the process to end; returns its exit status, or -1 if it still runs. */
    int waitForExit (int timeoutMs)
    {
        for (int waited = 0; isRunning(); waited += 20)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            else if (waited >= timeoutMs)
                return -1;
            else
                juce::Thread::sleep (20);
        }
        return exitStatus;
    }

private:
    bool isRunning() const { return pid > 0 && exitStatus < 0; }

    pid_t pid = -1;
    int exitStatus = -1;
};

juce::String runToolAndRead (const juce::String& command)
{
    juce::ChildProcess tool;
    return tool.start (command) ? tool.readAllProcessOutput() : juce::String();
}

/**
    Whether the process shows a window with this title. Only its own windows count (by _NET_WM_PID),
    so that other programs on the same display, also ones with the same title, change nothing.
*/
bool showsWindow (pid_t pid, const juce::String& title)
{
    juce::StringArray lines;
    lines.addLines (runToolAndRead ("xwininfo -root -tree"));

    for (auto& line : lines) // each window: `0x200006 "title": ("class" "class") ...`
        if (line.contains ("\"" + title + "\":"))
        {
            const auto window = line.trim().upToFirstOccurrenceOf (" ", false, false);
            const auto owner = runToolAndRead ("xprop -id " + window + " _NET_WM_PID");
            if (owner.fromFirstOccurrenceOf ("=", false, false).trim().getIntValue() == (int) pid)
                return true;
        }

    return false;
}

template <typename Condition>
bool waitFor (Condition condition, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 100)
    {
        if (condition())
            return true;
        juce::Thread::sleep (100);
    }
    return false;
}

/** Whether the process holds a flock() lock, as the kernel lists it (looking takes nothing). */
bool holdsFileLock (pid_t pid)
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/locks").loadFileAsString());

    for (auto& line : lines)
    {
        auto fields = juce::StringArray::fromTokens (line, " ", "");
        fields.removeEmptyStrings(); // "1: FLOCK  ADVISORY  WRITE <pid> <device:inode> 0 EOF"
        if (fields.size() > 4 && fields[1] == "FLOCK" && fields[4].getIntValue() == (int) pid)
            return true;
    }
    return false;
}
} // namespace

TEST (ProgramLaunch, OneWindowOneInstancePerUserAndACleanQuitOnSigterm)
{
    const char* program = ZC_PROGRAM_PATH;
    if (juce::String (program).isEmpty() || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs the program and an X display";

    TestUser user, otherUser;

    LaunchedProgram first (program, user);
    ASSERT_TRUE (first.started());
    ASSERT_TRUE (waitFor ([&] { return showsWindow (first.getPid(), "Zelk Corvane"); }, 20000))
        << "no window titled Zelk Corvane";
    EXPECT_TRUE (user.runtime.getChildFile ("Zelk Corvane.lock").existsAsFile())
        << "the one-instance lock lives in the user's runtime folder";

    LaunchedProgram second (program, user);
    ASSERT_TRUE (second.started());
    EXPECT_EQ (second.waitForExit (10000), 0) << "the second launch must exit at once with status 0";
    EXPECT_EQ (first.waitForExit (0), -1) << "the first instance must keep running";

    // Another user's launch is not held back: it takes its own lock and shows its own window.
    LaunchedProgram otherUsers (program, otherUser);
    ASSERT_TRUE (otherUsers.started());
    EXPECT_TRUE (waitFor ([&] { return holdsFileLock (otherUsers.getPid()); }, 20000))
        << "another user's instance must run beside the first";
    ASSERT_TRUE (waitFor ([&] { return showsWindow (otherUsers.getPid(), "Zelk Corvane"); }, 20000));
    ::kill (otherUsers.getPid(), SIGTERM);
    EXPECT_EQ (otherUsers.waitForExit (15000), 0);

    ::kill (first.getPid(), SIGTERM);
    EXPECT_EQ (first.waitForExit (15000), 0) << "SIGTERM must quit through the normal shutdown";
    EXPECT_FALSE (showsWindow (first.getPid(), "Zelk Corvane"));
    EXPECT_FALSE (user.home.getChildFile (".config/Zelk/Zelk Corvane.settings").exists())
        << "settings written although nothing changed";
}
