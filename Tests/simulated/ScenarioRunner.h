#pragma once

#include "platform/MillisecondClock.h"
#include "simulated/PeerInput.h"
#include "simulated/Scenario.h"
#include "simulated/ScenarioFolderChooser.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>

class AppCore;
class FakeThemeProbe;
class SimulatedUnit;

/**
    Runs a scenario's actions on the message thread, each once its time after start() has come,
    then lets the screen settle and says that it is ready. Each action is one member function that
    reads its JSON object and returns an error when it cannot do what it was asked; the first
    error ends the run.
*/
class ScenarioRunner : private juce::Timer
{
public:
    /** What the actions act on: the program's core and the simulated units by serial number. */
    struct Targets
    {
        AppCore& core;
        std::map<juce::String, SimulatedUnit*> units;
        /** Where the transmitters' drives lie (ScenarioSetUp::getDriveFolder); exports go beside them. */
        juce::File drivesFolder;
        /** The desktop's light or dark choice, which the "desktop" action changes. */
        FakeThemeProbe& desktop;
        /** Where the "screenshot" action writes its pictures; none written when it is not set. */
        juce::File screenshotsFolder = {};
    };

    /** Called once: ok after the settle time that follows the last action, or the first action's error.
        It must not delete the runner. */
    using Finished = std::function<void (juce::Result)>;

    ScenarioRunner (const Scenario& scenario,
                    Targets targets,
                    Finished finished,
                    MillisecondClock& clock = MillisecondClock::system());
    ~ScenarioRunner() override;

    /** An error naming the first action that the runner does not know. */
    static juce::Result checkActionNames (const Scenario& scenario);

    /** Takes the clock's time as the start and looks for due actions every 10 ms. */
    void start();

    /** Runs the actions that are due and reports the end when it has come; the timer calls it, tests too. */
    void runDueActions();

private:
    using Action = juce::Result (ScenarioRunner::*) (const juce::var& arguments);

    /** Every action by its name in the scenario. Adding an action is a function and a line here. */
    static const std::map<juce::String, Action>& getActions();

    juce::Result plug (const juce::var& arguments);
    juce::Result unplug (const juce::var& arguments);
    juce::Result changeUnit (const juce::var& arguments);
    juce::Result setAppearance (const juce::var& arguments);
    juce::Result setDesktop (const juce::var& arguments);
    juce::Result deleteRecordings (const juce::var& arguments);
    juce::Result exportRecording (const juce::var& arguments);
    juce::Result select (const juce::var& arguments);
    juce::Result selectRecording (const juce::var& arguments);
    juce::Result chooseMenuItem (const juce::var& arguments);
    juce::Result pressDialogButton (const juce::var& arguments);
    juce::Result showSettings (const juce::var& arguments);

    // A user's actions and checks: mouse and keyboard input through the windows' peers, and what the windows show.
    juce::Result click (const juce::var& arguments);
    juce::Result move (const juce::var& arguments);
    juce::Result drag (const juce::var& arguments);
    juce::Result turnWheel (const juce::var& arguments);
    juce::Result pressKey (const juce::var& arguments);
    juce::Result typeText (const juce::var& arguments);
    juce::Result expectShown (const juce::var& arguments);
    juce::Result waitFor (const juce::var& arguments);
    juce::Result waitForUnit (const juce::var& arguments);
    juce::Result waitForPlayer (const juce::var& arguments);
    juce::Result expectFile (const juce::var& arguments);
    /** What the folder dialog answers from now on: a folder in the exports folder, or a cancel. */
    juce::Result answerFolder (const juce::var& arguments);
    juce::Result expectUnit (const juce::var& arguments);
    juce::Result screenshot (const juce::var& arguments);

    /** Ok once the check holds (the following actions then count from now); sets `waiting` while it
        does not, up to the action's "timeoutMs" (5000). */
    juce::Result waitUntil (const juce::Result& check, const juce::var& arguments);

    /** Whether the screen shows the action's "colour" at its "x" and "y" within the component. */
    static juce::Result checkColour (const juce::Component& component, const juce::var& arguments);

    /** Whether a simulated unit's parameter holds the action's "value" or has had its "writes". */
    juce::Result checkUnit (const juce::var& arguments) const;

    /** A byte or a list of bytes; empty when the value is neither. */
    static std::vector<juce::uint8> readBytes (const juce::var& value);

    /** Whether the player plays (or not) and where, as the action asks. */
    juce::Result checkPlayer (const juce::var& arguments) const;

    /** An error when the main window is not on the screen; sets `waiting` until one of the program's
        windows has the keyboard focus, which it gives the main window when none has it. */
    juce::Result needsInput();

    /** Where exports go: "exports" beside the drives' folder. */
    juce::File getExportsFolder() const;

    /** Puts a folder dialog that the scenario answers in place of the desktop's. */
    void replaceFolderDialog();

    /** Finds the component that the action's "text" and "kind" name and the point within it that
        its "x" and "y" place; an error when it does not show or something covers that point. */
    static juce::Result
    findTarget (const juce::var& arguments, juce::Component*& component, juce::Point<int>& position);

    /** Finds the component that the place's "text", "kind" or "id" name and the point within it that its "x"
        and "y" place; an error when it does not show. The point may be covered (a drop lands on what is on top). */
    static juce::Result findPlace (const juce::var& place, juce::Component*& component, juce::Point<int>& position);

    using TargetAction = std::function<juce::Result (juce::Component& target, juce::Point<int> screenPosition)>;

    /** Once input may go (see needsInput), finds the action's target (see findTarget) and acts on it. */
    juce::Result withTarget (const juce::var& arguments, const TargetAction& act);

    /** The screen point at the fractions of the component's width and height. */
    static juce::Point<int> pointWithin (const juce::Component& component, double x, double y);

    /** The device id of the unit in use whose serial number the action's "serial" names; -1 for none. */
    int findDeviceId (const juce::var& arguments) const;

    /** Changes the unit named by the action's "serial"; an error when there is none. */
    juce::Result withUnit (const juce::var& arguments, const std::function<void (SimulatedUnit&)>& change);

    void timerCallback() override;
    void finish (juce::Result result);

    const std::vector<Scenario::Action> actions;
    const juce::uint32 endMs; // after the start
    Targets targets;
    Finished finished;
    MillisecondClock& clock;
    juce::uint32 startMs = 0;
    size_t nextAction = 0;
    bool running = false;
    /** How late the running action is on its time; a wait moves the following actions by it. */
    juce::uint32 lateMs = 0;
    /** Set by a wait whose condition is not met yet: the action runs again at the next look. */
    bool waiting = false;
    PeerInput input;
    /** What the folder dialog answers, shared with the dialog that the export pop-over owns. */
    std::shared_ptr<ScenarioFolderChooser::Answer> folderAnswer = std::make_shared<ScenarioFolderChooser::Answer>();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScenarioRunner)
};
