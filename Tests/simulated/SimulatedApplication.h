#pragma once

#include "app/ZelkCorvaneApplication.h"
#include "platform/MillisecondClock.h"
#include "simulated/Scenario.h"
#include "support/fixtures/TestWavFile.h"

#include <map>
#include <memory>

class FakeFileCreationTime;
class FakeThemeProbe;
class QuickenedClock;
class ScenarioRunner;
class SimulatedUnit;

/**
    The real program on simulated units, for looking at its screens: the units, drives,
    appearance, the desktop's light or dark choice and whether there is a sound output come from a
    scenario file, the sound goes to a null output, and the settings live in a folder of the
    caller's (or a temporary one). Run as

        ZelkCorvaneSimulated --scenario FILE [--screenshot FILE.png] [--home DIR]

    With --screenshot it writes the showing windows as PNG once the scenario's last action has
    settled (or one failed, to show what was there), and quits. Exit status: 0 done, 1 an action or the screenshot
   failed, 2 bad options or scenario, 3 a failed assertion (in a build with assertions on). Any number of copies
   may run at once.
*/
class SimulatedApplication : public ZelkCorvaneApplication
{
public:
    SimulatedApplication();
    ~SimulatedApplication() override;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

protected:
    bool keepsOneInstancePerUser() override;
    std::unique_ptr<OutputDeviceList> createOutputDeviceList() override;
    std::unique_ptr<ThemeProbe> createThemeProbe() override;
    juce::File getSettingsHome() override;
    std::unique_ptr<AppCore> createCore (ApplicationSettings& appSettings) override;

private:
    /** Reads the options and the scenario, and writes the settings and drives it asks for. */
    juce::Result prepare();
    juce::Result readOptions (const juce::StringArray& arguments);
    juce::Result prepareHome();
    juce::Result writeDrives();
    juce::File getDrivesFolder() const;
    /** The screenshot's folder, where the scenario's own pictures go too; none without --screenshot. */
    juce::File getScreenshotsFolder() const;
    /** Restarts the units that took a new firmware, as the real ones do by themselves. */
    void startRestarts();
    void scenarioFinished (juce::Result result);
    void quitWithStatus (int status);

    Scenario scenario;
    juce::File scenarioFile, screenshotFile, home;
    TestWavFile::TemporaryFolder temporary;              // the drives, and the home when none is given
    std::unique_ptr<FakeFileCreationTime> creationTimes; // until the core takes it
    std::unique_ptr<QuickenedClock> deviceClock;         // outlives the core, which shutdown() deletes
    std::map<juce::String, SimulatedUnit*> units;        // owned by the core's simulated bus
    AppCore* simulatedCore = nullptr;                    // owned by the application
    FakeThemeProbe* desktop = nullptr;                   // owned by the application
    std::unique_ptr<ScenarioRunner> runner;
    std::unique_ptr<MillisecondClock::Ticker> restarts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedApplication)
};
