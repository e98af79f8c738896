// Runs the simulated program on every example scenario under the test's X display (Xvfb in CI):
// it must end by itself with status 0 and leave a PNG of the main window.
#include "app/ApplicationSettings.h"
#include "support/CaseName.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
// The main window: 860 x 640 of content under the 26-pixel title bar, in a 1-pixel border.
constexpr int windowWidth = 860 + 2;
constexpr int windowHeight = 640 + 26 + 2;

bool canRun()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** Whether a program of that name is on the PATH. */
bool isOnPath (const char* name)
{
    for (const auto& folder :
         juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File::isAbsolutePath (folder) && juce::File (folder).getChildFile (name).existsAsFile())
            return true;

    return false;
}

/** Whether an X server of a session's own can be started: Xvfb is on the PATH. */
bool canStartOwnDisplay()
{
    return isOnPath ("Xvfb");
}

struct Run
{
    int exitCode = -1;
    juce::String output;
};

/** Runs the command and waits up to the time (a minute) for it to end by itself. */
Run runCommand (const juce::StringArray& command, int timeoutMs = 60000)
{
    juce::ChildProcess program;
    Run run;

    if (!program.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    const bool ended = program.waitForProcessToFinish (timeoutMs);

    if (!ended)
        program.kill();

    run.output = program.readAllProcessOutput();
    run.exitCode = ended ? (int) program.getExitCode() : -1;
    return run;
}

/** Runs the program with the options and waits up to a minute for it to end by itself; with
    `ownDisplay`, on an X server of its own, where the pointer and focus it moves touch no other test's windows. */
Run runProgram (const juce::StringArray& options, bool ownDisplay = false)
{
    juce::StringArray command;

    if (ownDisplay)
        command.add (ZC_OWN_DISPLAY_SCRIPT);

    command.add (ZC_SIMULATED_PROGRAM_PATH);
    command.addArray (options);
    return runCommand (command);
}

/** The names of the scenario files in the folder, sorted. */
std::vector<std::string> findScenarios (const char* folder)
{
    std::vector<std::string> names;

    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File (folder), false, "*.json", juce::File::findFiles))
        names.push_back (entry.getFile().getFileNameWithoutExtension().toStdString());

    std::sort (names.begin(), names.end());
    return names;
}

/** Runs the scenario file with the screenshot and a fresh home. */
Run runScenario (const juce::File& scenario, const juce::File& screenshot, bool ownDisplay = false)
{
    TestWavFile::TemporaryFolder home;
    return runProgram ({"--scenario",
                        scenario.getFullPathName(),
                        "--screenshot",
                        screenshot.getFullPathName(),
                        "--home",
                        home.getChildFile ("home").getFullPathName()},
                       ownDisplay);
}

std::string readableName (const ::testing::TestParamInfo<std::string>& info)
{
    return juce::String (info.param).replaceCharacter ('-', '_').toStdString();
}

class ExampleScenario : public ::testing::TestWithParam<std::string>
{
};
} // namespace

TEST_P (ExampleScenario, EndsByItselfWithAScreenshotOfTheMainWindow)
{
    if (!canRun())
        GTEST_SKIP() << "needs an X display";

    const auto name = juce::String (GetParam());
    const auto screenshot = juce::File (ZC_SCREENSHOTS_DIR).getChildFile (name + ".png");
    screenshot.deleteFile();

    const auto run = runScenario (juce::File (ZC_SCENARIOS_DIR).getChildFile (name + ".json"), screenshot);

    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto image = juce::ImageFileFormat::loadFrom (screenshot);
    ASSERT_TRUE (image.isValid()) << "no PNG at " << screenshot.getFullPathName();
    EXPECT_EQ (image.getWidth(), windowWidth);
    EXPECT_EQ (image.getHeight(), windowHeight);

    // The window covers the whole picture: corners and centre are drawn, not left transparent.
    for (auto [x, y] :
         {std::pair (0, 0), {windowWidth - 1, 0}, {0, windowHeight - 1}, {windowWidth / 2, windowHeight / 2}})
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << "at " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P (Scenarios,
                          ExampleScenario,
                          ::testing::ValuesIn (findScenarios (ZC_SCENARIOS_DIR)),
                          readableName);

namespace
{
/** A user's session: the scenario clicks and types through the windows' peers and checks what shows;
    its pictures go to a folder of its own beside the other screenshots. */
class EndToEnd : public ::testing::TestWithParam<std::string>
{
};
} // namespace

TEST_P (EndToEnd, DoesWhatTheUserAsksAndShowsWhatTheUserExpects)
{
    if (!canStartOwnDisplay())
        GTEST_SKIP() << "needs Xvfb";

    const auto name = juce::String (GetParam());
    const auto folder = juce::File (ZC_SCREENSHOTS_DIR).getChildFile ("e2e").getChildFile (name);
    folder.deleteRecursively();

    const auto run = runScenario (
        juce::File (ZC_E2E_SCENARIOS_DIR).getChildFile (name + ".json"), folder.getChildFile ("end.png"), true);

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (folder.getChildFile ("end.png").existsAsFile()) << run.output;
}

INSTANTIATE_TEST_SUITE_P (Sessions, EndToEnd, ::testing::ValuesIn (findScenarios (ZC_E2E_SCENARIOS_DIR)), readableName);

TEST (SimulatedProgram, KeepsTheAppearanceInTheGivenHomeWhereTheProgramFollowsIt)
{
    if (!canRun())
        GTEST_SKIP() << "needs an X display";

    // Dark is stored before the start; the action makes the program store light, in the same file.
    TestWavFile::TemporaryFolder folder;
    const auto scenario = folder.getChildFile ("scenario.json");
    ASSERT_TRUE (scenario.replaceWithText (
        R"({"appearance": "dark", "settleMs": 0, "actions": [{"at": 0, "action": "appearance", "value": "light"}]})"));
    const auto home = folder.getChildFile ("home");

    const auto run = runProgram ({"--scenario",
                                  scenario.getFullPathName(),
                                  "--screenshot",
                                  folder.getChildFile ("shot.png").getFullPathName(),
                                  "--home",
                                  home.getFullPathName()});

    ASSERT_EQ (run.exitCode, 0) << run.output;
    juce::PropertiesFile settings (ApplicationSettings::getStorageOptions (home));
    EXPECT_EQ (settings.getIntValue ("Appearance", -1), (int) ApplicationSettings::AppearanceType::Light);
}

namespace
{
/** Starts the program with the options as a process of its own; its id, or -1. */
pid_t startProgram (const juce::StringArray& command)
{
    std::vector<std::string> words;
    for (const auto& word : command)
        words.push_back (word.toStdString());

    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    pid_t pid = -1;
    return posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

/** Waits up to timeoutMs for the process to end: its exit status; -1 when it still ran (it is then killed). */
int waitForExit (pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) == pid)
            return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        juce::Thread::sleep (20);
    }

    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    return -1;
}

struct QuitCase : NamedCase
{
    bool bySignal;       // SIGTERM once the change is made; otherwise the scenario presses the close button
    const char* actions; // after the change
};

class SettingJustBeforeQuitting : public ::testing::TestWithParam<QuitCase>
{
};
} // namespace

TEST_P (SettingJustBeforeQuitting, IsInTheSettingsFileAfterwards)
{
    if (!canRun())
        GTEST_SKIP() << "needs an X display";

    // Dark is stored before the start; the change to light comes well within the file's own
    // 3 s wait before it saves, so only the quit can have written it.
    const auto& c = GetParam();
    TestWavFile::TemporaryFolder folder;
    const auto scenario = folder.getChildFile ("scenario.json");
    ASSERT_TRUE (scenario.replaceWithText (
        R"({"appearance": "dark", "settleMs": 60000, "actions": [{"at": 0, "action": "appearance", "value": "light"})" +
        juce::String (c.actions) + "]}"));
    const auto home = folder.getChildFile ("home");
    juce::StringArray command{ZC_SIMULATED_PROGRAM_PATH,
                              "--scenario",
                              scenario.getFullPathName(),
                              "--screenshot",
                              folder.getChildFile ("end.png").getFullPathName(),
                              "--home",
                              home.getFullPathName()};

    // The close button takes input, which goes on an X server of the program's own.
    if (!c.bySignal)
        command.insert (0, ZC_OWN_DISPLAY_SCRIPT);

    const auto pid = startProgram (command);
    ASSERT_GT (pid, 0);

    if (c.bySignal)
    {
        const auto changed = folder.getChildFile ("changed.png");
        for (int waited = 0; !changed.existsAsFile() && waited < 30000; waited += 10)
            juce::Thread::sleep (10);
        EXPECT_TRUE (changed.existsAsFile()) << "the change was not made";
        ::kill (pid, SIGTERM);
    }

    EXPECT_EQ (waitForExit (pid, 30000), 0);
    juce::PropertiesFile settings (ApplicationSettings::getStorageOptions (home));
    EXPECT_EQ (settings.getIntValue ("Appearance", -1), (int) ApplicationSettings::AppearanceType::Light);
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    SettingJustBeforeQuitting,
    ::testing::Values (QuitCase{{"sigterm"}, true, R"(, {"at": 0, "action": "screenshot", "name": "changed"})"},
                       QuitCase{{"closeButton"}, false, R"(, {"at": 0, "action": "click", "kind": "CloseButton"})"}),
    CaseName());

namespace
{
struct BadStartCase
{
    const char* name;
    const char* scenario; // nullptr: no scenario option
    const char* error;

    friend void PrintTo (const BadStartCase& c, std::ostream* out) { *out << c.name; }
};

class BadStart : public ::testing::TestWithParam<BadStartCase>
{
};
} // namespace

TEST_P (BadStart, EndsAtOnceWithStatus2AndSaysWhy)
{
    if (!canRun())
        GTEST_SKIP() << "needs an X display";

    const auto& c = GetParam();
    TestWavFile::TemporaryFolder folder;
    const auto scenario = folder.getChildFile ("scenario.json");
    juce::StringArray options{"--home", folder.getChildFile ("home").getFullPathName()};

    if (c.scenario != nullptr)
    {
        ASSERT_TRUE (scenario.replaceWithText (c.scenario));
        options.addArray ({"--scenario", scenario.getFullPathName()});
    }

    const auto run = runProgram (options);

    EXPECT_EQ (run.exitCode, 2);
    EXPECT_TRUE (run.output.contains (c.error)) << run.output;
}

INSTANTIATE_TEST_SUITE_P (Table,
                          BadStart,
                          ::testing::Values (BadStartCase{"noScenario", nullptr, "no scenario given"},
                                             BadStartCase{
                                                 "badScenario", R"({"units": [{"kind": "mic"}]})", "units[0].kind"},
                                             BadStartCase{"unknownAction",
                                                          R"({"actions": [{"at": 0, "action": "dance"}]})",
                                                          "unknown action \"dance\""}),
                          CaseName());

namespace
{
/** Keeps every core of the machine busy while it lives, as on a loaded desktop. */
class BusyCores
{
public:
    BusyCores()
    {
        for (unsigned int core = 0; core < std::max (1u, std::thread::hardware_concurrency()); ++core)
            threads.emplace_back (
                [this]
                {
                    while (!stop.load (std::memory_order_relaxed))
                    {
                    }
                });
    }

    ~BusyCores()
    {
        stop = true;

        for (auto& thread : threads)
            thread.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};
} // namespace

TEST (ClosedMenu, LeavesNoPictureOnTheXServersScreen)
{
    if (!canStartOwnDisplay() || !isOnPath ("xdotool") || !isOnPath ("import"))
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick";

    // Without a window manager or compositor, the X server leaves the menu's pixels on the main
    // window until the program redraws the area the menu uncovered. A busy machine made that redraw
    // wait until the pointer next moved, in most of a few closes.
    TestWavFile::TemporaryFolder folder;
    const auto scenario = folder.getChildFile ("scenario.json");
    ASSERT_TRUE (scenario.replaceWithText (R"({"appearance": "light", "units": [
        {"kind": "tx", "serial": "1A2B3C4D", "name": "Presenter"}, {"kind": "rx", "serial": "5E6F7A8B", "name": "Desk"}]})"));
    BusyCores busy;

    const auto run =
        runCommand ({ZC_OWN_DISPLAY_SCRIPT,
                     juce::File (ZC_TEST_SOURCE_DIR).getChildFile ("app/menu-leaves-no-picture.sh").getFullPathName(),
                     ZC_SIMULATED_PROGRAM_PATH,
                     scenario.getFullPathName(),
                     "10"},
                    180000);

    EXPECT_EQ (run.exitCode, 0) << run.output;
}
