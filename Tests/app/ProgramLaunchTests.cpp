// Starts the real program under the test's X display (Xvfb in CI) and checks the things a person
// would: the window appears with its title, a second launch of the same user exits at once without
// showing a window while another user's launch runs, SIGTERM quits cleanly.
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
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
    }

    ~TestUser()
    {
        home.deleteRecursively();
        runtime.deleteRecursively();
    }

    /** The environment of a launch of this user, on this X display when one is given. */
    char** getEnvironment (const juce::String& display = {})
    {
        std::map<juce::String, juce::String> own{{"HOME", home.getFullPathName()},
                                                 {"XDG_RUNTIME_DIR", runtime.getFullPathName()}};

        if (display.isNotEmpty())
            own["DISPLAY"] = display;

        entries.clear();
        pointers.clear();

        for (auto** entry = environ; *entry != nullptr; ++entry)
            if (own.count (juce::String (*entry).upToFirstOccurrenceOf ("=", false, false)) == 0)
                entries.emplace_back (*entry);

        for (auto& [name, value] : own)
            entries.push_back ((name + "=" + value).toStdString());

        for (auto& entry : entries)
            pointers.push_back (entry.data());

        pointers.push_back (nullptr);
        return pointers.data();
    }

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
    LaunchedProgram (const char* path, TestUser& user, const juce::String& display = {})
    {
        char* argv[] = {const_cast<char*> (path), nullptr};
        if (posix_spawn (&pid, path, nullptr, nullptr, argv, user.getEnvironment (display)) != 0)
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

/**
    An X server of the test's own (Xvfb), where nothing else runs: every window mapped on it is a
    window of the program launched there, however briefly it shows.
*/
class OwnDisplay
{
public:
    OwnDisplay()
    {
        // Xvfb picks a free display and writes its number to the pipe once it takes connections.
        int ends[2];
        if (::pipe (ends) != 0)
            return;

        ::fcntl (ends[0], F_SETFD, FD_CLOEXEC);
        auto descriptor = std::to_string (ends[1]);
        const char* argv[] = {
            "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
        if (posix_spawnp (&server, "Xvfb", nullptr, nullptr, const_cast<char**> (argv), environ) != 0)
            server = -1;

        ::close (ends[1]);
        std::string number;
        for (char c; ::read (ends[0], &c, 1) == 1 && c != '\n';)
            number += c;
        ::close (ends[0]);

        if (server > 0 && !number.empty())
            display = XOpenDisplay ((":" + number).c_str());

        if (display != nullptr)
        {
            name = ":" + juce::String (number);
            XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
            XSync (display, False);
        }
    }

    ~OwnDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);

        if (server > 0)
        {
            ::kill (server, SIGTERM);
            ::waitpid (server, nullptr, 0);
        }
    }

    OwnDisplay (const OwnDisplay&) = delete;
    OwnDisplay& operator= (const OwnDisplay&) = delete;

    /** The display's name for DISPLAY; empty when the server did not start. */
    const juce::String& getName() const { return name; }

    /** How many windows were mapped on the display since it opened. */
    int countMappedWindows()
    {
        XSync (display, False);

        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            mapped += event.type == MapNotify ? 1 : 0;
        }

        return mapped;
    }

private:
    pid_t server = -1;
    Display* display = nullptr;
    juce::String name;
    int mapped = 0;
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

    // The second launch on a display of its own, where a window would show even if it went at once.
    OwnDisplay secondsDisplay;
    ASSERT_TRUE (secondsDisplay.getName().isNotEmpty()) << "no X server of the test's own";
    LaunchedProgram second (program, user, secondsDisplay.getName());
    ASSERT_TRUE (second.started());
    EXPECT_EQ (second.waitForExit (10000), 0) << "the second launch must exit at once with status 0";
    EXPECT_EQ (secondsDisplay.countMappedWindows(), 0) << "the second launch must show no window";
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
