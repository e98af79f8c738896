// Starts the real program under the test's X display (Xvfb in CI) and checks the things a person
// would: the window appears with its title, a second launch exits at once, SIGTERM quits cleanly.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
/** This process's environment with HOME replaced, so that the program keeps its settings there. */
class EnvironmentWithHome
{
public:
    explicit EnvironmentWithHome (const juce::File& home)
    {
        for (auto** entry = environ; *entry != nullptr; ++entry)
            if (!juce::String (*entry).startsWith ("HOME="))
                entries.emplace_back (*entry);

        entries.push_back ("HOME=" + home.getFullPathName().toStdString());

        for (auto& entry : entries)
            pointers.push_back (entry.data());

        pointers.push_back (nullptr);
    }

    char** get() { return pointers.data(); }

private:
    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

pid_t launch (const char* path, EnvironmentWithHome& environment)
{
    pid_t pid = 0;
    char* argv[] = {const_cast<char*> (path), nullptr};
    return posix_spawn (&pid, path, nullptr, nullptr, argv, environment.get()) == 0 ? pid : -1;
}

/** Waits up to timeoutMs for the process to end; returns its exit status, or -1 if it still runs. */
int waitForExit (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20)
    {
        int status = 0;
        if (waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        juce::Thread::sleep (20);
    }
    return -1;
}

bool windowExists (const juce::String& title)
{
    juce::ChildProcess xwininfo;
    if (!xwininfo.start ("xwininfo -root -tree"))
        return false;
    return xwininfo.readAllProcessOutput().contains ("\"" + title + "\"");
}

bool waitForWindow (const juce::String& title, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 100)
    {
        if (windowExists (title))
            return true;
        juce::Thread::sleep (100);
    }
    return false;
}
} // namespace

TEST (ProgramLaunch, OneWindowOneInstanceAndACleanQuitOnSigterm)
{
    const char* program = ZC_PROGRAM_PATH;
    if (juce::String (program).isEmpty() || juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs the program and an X display";

    // The program never sees the real home folder: its settings go to one of the test's own.
    juce::TemporaryFile homeFolder;
    const auto home = homeFolder.getFile();
    ASSERT_TRUE (home.createDirectory());
    EnvironmentWithHome environment (home);

    const auto first = launch (program, environment);
    ASSERT_GT (first, 0);
    ASSERT_TRUE (waitForWindow ("Zelk Corvane", 20000)) << "no window titled Zelk Corvane";

    const auto second = launch (program, environment);
    ASSERT_GT (second, 0);
    EXPECT_EQ (waitForExit (second, 10000), 0) << "the second launch must exit at once with status 0";
    EXPECT_EQ (waitForExit (first, 0), -1) << "the first instance must keep running";

    ::kill (first, SIGTERM);
    EXPECT_EQ (waitForExit (first, 15000), 0) << "SIGTERM must quit through the normal shutdown";
    EXPECT_FALSE (windowExists ("Zelk Corvane"));
    EXPECT_FALSE (home.getChildFile (".config/Zelk/Zelk Corvane.settings").exists())
        << "settings written although nothing changed";
    home.deleteRecursively();
}
