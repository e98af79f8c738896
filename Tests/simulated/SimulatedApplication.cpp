/*
 * Runs the real application on simulated units described by a scenario file. initialise first runs
 * prepare: the options, the scenario, its action names, the settings home and the drive files. A
 * bad input therefore exits with status 2 before the base application starts. The overrides build
 * fakes from the scenario and keep raw pointers to the core, the theme probe and the units, which
 * the application and the core own. After the base initialise, a ScenarioRunner gets those
 * pointers and starts, and scenarioFinished turns its result into an optional screenshot and an
 * exit status.
 */
#include "simulated/SimulatedApplication.h"

#include "app/AppCore.h"
#include "simulated/QuickenedClock.h"
#include "simulated/ScenarioRunner.h"
#include "simulated/ScenarioSetUp.h"
#include "simulated/WindowSnapshot.h"
#include "support/fakes/FakeFileCreationTime.h"
#include "support/fakes/FakeOutputDeviceList.h"
#include "support/fakes/FakeThemeProbe.h"
#include "support/fakes/FakeVolumeFinder.h"
#include "support/fakes/NullAudioDeviceType.h"
#include "support/simulator/SimulatedFirmware.h"
#include "support/simulator/SimulatedHidBackend.h"

#include <iostream>

namespace
{
const char* const usage = "usage: ZelkCorvaneSimulated --scenario FILE [--screenshot FILE.png] [--home DIR]";
const char* const outputName = "Null Output";
// How often, in milliseconds, every unit is checked for a firmware reply that has been read.
constexpr int restartCheckIntervalMs = 10;

enum ExitStatus
{
    done = 0,
    actionOrScreenshotFailed = 1,
    badInput = 2
};
} // namespace

SimulatedApplication::SimulatedApplication() = default;

SimulatedApplication::~SimulatedApplication() = default;

bool SimulatedApplication::keepsOneInstancePerUser()
{
    // Returning false lets several copies run at once; each one keeps its drives and default home
    // in its own temporary folder.
    return false;
}

void SimulatedApplication::initialise (const juce::String& commandLine)
{
    if (const auto result = prepare(); result.failed())
    {
        // On a bad input the base initialise is skipped, so no core, window or runner is made.
        std::cerr << result.getErrorMessage() << "\n" << usage << std::endl;
        quitWithStatus (badInput);
        return;
    }

    ZelkCorvaneApplication::initialise (commandLine);
    startRestarts();

    // The runner is built only after the base initialise, because Targets takes the core and the
    // theme probe by reference, and those are set when createCore and createThemeProbe run.
    runner = std::make_unique<ScenarioRunner> (
        scenario,
        ScenarioRunner::Targets{*simulatedCore, units, getDrivesFolder(), *desktop, getScreenshotsFolder()},
        [this] (juce::Result result) { scenarioFinished (result); });
    runner->start();
}

void SimulatedApplication::shutdown()
{
    // The runner and the ticker go first, because both reach into the units and the core that the
    // base shutdown deletes.
    runner.reset();
    restarts.reset();
    ZelkCorvaneApplication::shutdown();
}

void SimulatedApplication::startRestarts()
{
    // A unit told to take its new firmware restarts once its reply has been read, as a real one
    // does once the reply is out.
    restarts = MillisecondClock::system().createTicker (
        [this]
        {
            for (auto& [serial, unit] : units)
                SimulatedFirmware::serviceOnceRead (*unit);
        });
    restarts->start (restartCheckIntervalMs);
}

std::unique_ptr<OutputDeviceList> SimulatedApplication::createOutputDeviceList()
{
    // With no audio device, the list is empty and has no default. This must agree with the names
    // given to NullAudioDeviceType in createCore.
    if (!scenario.hasAudioDevice)
        return std::make_unique<FakeOutputDeviceList> (juce::StringArray(), juce::String());

    return std::make_unique<FakeOutputDeviceList> (juce::StringArray{outputName}, outputName);
}

std::unique_ptr<ThemeProbe> SimulatedApplication::createThemeProbe()
{
    auto probe = std::make_unique<FakeThemeProbe>();
    probe->setDark (scenario.desktopDark);
    // The pointer is kept so that the runner's "desktop" action can change the probe the
    // application owns.
    desktop = probe.get();
    return probe;
}

juce::File SimulatedApplication::getSettingsHome()
{
    return home;
}

std::unique_ptr<AppCore> SimulatedApplication::createCore (ApplicationSettings& appSettings)
{
    // The clock is made before the bus that uses it. It is held here so it outlives the core.
    deviceClock = std::make_unique<QuickenedClock> (scenario.deviceClockSpeed);
    auto hid = std::make_unique<SimulatedHidBackend> (*deviceClock);
    auto volumes = std::make_unique<FakeVolumeFinder>();
    // The units are added while this code still holds the bus. The pointers kept in units are
    // valid only while the core owns the bus.
    units = ScenarioSetUp::addUnits (scenario, *hid, *volumes, getDrivesFolder());

    AppCore::Backends backends;
    NullAudioDeviceType::Options audio;
    audio.deviceNames = scenario.hasAudioDevice ? juce::StringArray{outputName} : juce::StringArray();
    backends.audioDeviceType = std::make_unique<NullAudioDeviceType> (audio);
    // Hands over the times that writeDrives recorded during prepare. From here on creationTimes is
    // null.
    backends.fileCreationTime = std::move (creationTimes);
    backends.hid = std::move (hid);
    backends.volumeFinder = std::move (volumes);
    backends.deviceClock = deviceClock.get();
    // Every unit here is simulated; each copy of the program keeps its working files apart.
    backends.firmwareUpdater.unitsAreSimulated = true;
    backends.firmwareUpdater.temporaryRoot = temporary.getFolder();
    auto core = std::make_unique<AppCore> (appSettings, std::move (backends));
    simulatedCore = core.get();
    return core;
}

juce::Result SimulatedApplication::prepare()
{
    // Each step runs only when the one before it succeeded, so the first error is the one
    // reported.
    auto result = readOptions (getCommandLineParameterArray());

    if (result.wasOk())
        result = Scenario::load (scenarioFile, scenario);

    if (result.wasOk())
        result = ScenarioRunner::checkActionNames (scenario);

    if (result.wasOk())
        result = prepareHome();

    if (result.wasOk())
        result = writeDrives();

    return result;
}

juce::Result SimulatedApplication::readOptions (const juce::StringArray& arguments)
{
    const std::map<juce::String, juce::File*> options{
        {"--scenario", &scenarioFile}, {"--screenshot", &screenshotFile}, {"--home", &home}};

    // Arguments are read in pairs, option then value, and each value resolves against the working
    // directory. For example, "--scenario a.json --home h" sets two files. An unknown word, or an
    // option with no value after it, fails.
    for (int i = 0; i < arguments.size(); i += 2)
    {
        const auto option = options.find (arguments[i]);

        if (option == options.end() || i + 1 >= arguments.size())
            return juce::Result::fail ("unknown option or missing value: " + arguments[i]);

        *option->second = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[i + 1]);
    }

    return scenarioFile != juce::File() ? juce::Result::ok() : juce::Result::fail ("no scenario given");
}

juce::Result SimulatedApplication::prepareHome()
{
    // Without --home, the settings go in a "home" folder inside the temporary folder.
    if (home == juce::File())
        home = temporary.getChildFile ("home");

    if (!home.createDirectory())
        return juce::Result::fail ("cannot make the settings folder " + home.getFullPathName());

    if (!scenario.appearance.has_value())
        return juce::Result::ok();

    // Kept as the program keeps it, so that the program finds it at its start.
    juce::PropertiesFile file (ApplicationSettings::getStorageOptions (home));
    // The appearance is stored as the enum's integer value.
    file.setValue ("Appearance", (int) *scenario.appearance);
    return file.save() ? juce::Result::ok()
                       : juce::Result::fail ("cannot write the settings under " + home.getFullPathName());
}

juce::Result SimulatedApplication::writeDrives()
{
    // Made here, before any core exists, so the drive files get their times now. createCore later
    // moves it into the backends.
    creationTimes = std::make_unique<FakeFileCreationTime>();
    return ScenarioSetUp::writeDrives (scenario, getDrivesFolder(), *creationTimes);
}

juce::File SimulatedApplication::getDrivesFolder() const
{
    return temporary.getChildFile ("drives");
}

juce::File SimulatedApplication::getScreenshotsFolder() const
{
    return screenshotFile == juce::File() ? juce::File() : screenshotFile.getParentDirectory();
}

void SimulatedApplication::scenarioFinished (juce::Result result)
{
    if (result.failed())
    {
        // What showed when the action failed is the first thing a person looks at.
        if (screenshotFile != juce::File())
            WindowSnapshot::writePng (WindowSnapshot::captureShowingWindows(), screenshotFile);

        std::cerr << result.getErrorMessage() << std::endl;
        quitWithStatus (actionOrScreenshotFailed);
        return;
    }

    // Without --screenshot, a successful run leaves the program open. With it, the picture is
    // written and the program quits.
    if (screenshotFile == juce::File())
        return; // the program stays, for a person to use

    // A screenshot that cannot be written exits with status 1, the same as a failed action.
    if (!WindowSnapshot::writePng (WindowSnapshot::captureShowingWindows(), screenshotFile))
    {
        std::cerr << "cannot write the screenshot " << screenshotFile.getFullPathName() << std::endl;
        quitWithStatus (actionOrScreenshotFailed);
        return;
    }

    quitWithStatus (done);
}

void SimulatedApplication::quitWithStatus (int status)
{
    // The return value is set before quit, so the process exits with this status.
    setApplicationReturnValue (status);
    quit();
}
