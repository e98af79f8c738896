/*
 * Plays a scenario's timed list of named actions against the running program, polling on the
 * message thread and finishing once with a single Result. getActions maps each action name to a
 * member that reads its arguments from a var and returns a Result, and runDueActions calls those
 * whose time has come, in order. Pointer actions find their target with ScreenQuery and drive the
 * real windows through PeerInput, unit actions reach the simulated units by serial, and the other
 * actions set state of AppCore's parts or the main window directly. A waiting action sets a flag
 * instead of failing, which makes the runner call the same action again on the next tick; a wait
 * that passes moves the start time so later actions keep their spacing. start must come after the
 * main window shows, so that the export pop-over gets the scenario's folder chooser.
 */
#include "simulated/ScenarioRunner.h"

#include "app/AppCore.h"
#include "app/ApplicationSettings.h"
#include "app/MainWindow.h"
#include "audio/playback/FilePlayer.h"
#include "device/FirmwareVersion.h"
#include "simulated/ExportedFileCheck.h"
#include "simulated/ScenarioFolderChooser.h"
#include "simulated/ScenarioSetUp.h"
#include "simulated/ScreenQuery.h"
#include "simulated/WindowSnapshot.h"
#include "support/FindChild.h"
#include "support/fakes/FakeThemeProbe.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedUnit.h"
#include "ui/dialogs/FactoryResetWindow.h"
#include "ui/dialogs/FirmwareUpdateWindow.h"
#include "ui/export/ExportPopover.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ZelkCorvaneMenu.h"
#include "ui/settings/RightPanel.h"
#include "ui/waveform/WaveformPanel.h"

namespace
{
// Period of the timer that runs due actions; an action runs up to about this long after its time,
// which lateMs records.
constexpr int pollIntervalMs = 10;
/** How long input waits for the program to hear that its window has the keyboard focus. */
constexpr juce::uint32 focusTimeoutMs = 5000;

/** The program's main window; null before it shows. */
ZelkCorvaneApplication::MainWindow* findMainWindow()
{
    // Takes the first top-level window that is of the main window's type; other top-level windows,
    // such as dialogs, are passed over.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window =
                dynamic_cast<ZelkCorvaneApplication::MainWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            return window;

    return nullptr;
}

/** The content of the program's main window; null before it shows. */
MainComponent* findMainComponent()
{
    auto* window = findMainWindow();
    return window != nullptr ? dynamic_cast<MainComponent*> (window->getContentComponent()) : nullptr;
}

// Failure for actions whose "serial" names no unit that the session lists, quoting the serial as
// given.
juce::Result noUnitInUse (const juce::var& arguments)
{
    return juce::Result::fail ("no unit in use with the serial \"" + arguments["serial"].toString() + "\"");
}

// A scenario ends settleMs after its last action's time: a last action at 2000 ms with settleMs
// 500 gives 2500 ms, and with no actions settleMs alone.
juce::uint32 getEndMs (const Scenario& scenario)
{
    const auto lastActionMs = scenario.actions.empty() ? 0 : scenario.actions.back().atMs;
    return (juce::uint32) (lastActionMs + scenario.settleMs);
}
} // namespace

// endMs is fixed here but measured from startMs, which a passing wait moves, so the settling time
// always follows the last action however long the waits took.
ScenarioRunner::ScenarioRunner (const Scenario& scenario,
                                Targets actionTargets,
                                Finished whenFinished,
                                MillisecondClock& timeSource)
    : actions (scenario.actions), endMs (getEndMs (scenario)), targets (std::move (actionTargets)),
      finished (std::move (whenFinished)), clock (timeSource)
{
}

// Stops the timer so that no tick can call into a runner being destroyed.
ScenarioRunner::~ScenarioRunner()
{
    stopTimer();
}

// Maps each action name a scenario may use to the member that runs it; built once, on the first
// call, and shared by every runner. The at call in runDueActions throws for a name missing here,
// which checkActionNames lets a caller find in advance.
const std::map<juce::String, ScenarioRunner::Action>& ScenarioRunner::getActions()
{
    static const std::map<juce::String, Action> functions{{"plug", &ScenarioRunner::plug},
                                                          {"unplug", &ScenarioRunner::unplug},
                                                          {"unitChanges", &ScenarioRunner::changeUnit},
                                                          {"appearance", &ScenarioRunner::setAppearance},
                                                          {"desktop", &ScenarioRunner::setDesktop},
                                                          {"deleteRecordings", &ScenarioRunner::deleteRecordings},
                                                          {"export", &ScenarioRunner::exportRecording},
                                                          {"select", &ScenarioRunner::select},
                                                          {"selectRecording", &ScenarioRunner::selectRecording},
                                                          {"menu", &ScenarioRunner::chooseMenuItem},
                                                          {"press", &ScenarioRunner::pressDialogButton},
                                                          {"showSettings", &ScenarioRunner::showSettings},
                                                          {"click", &ScenarioRunner::click},
                                                          {"move", &ScenarioRunner::move},
                                                          {"drag", &ScenarioRunner::drag},
                                                          {"wheel", &ScenarioRunner::turnWheel},
                                                          {"key", &ScenarioRunner::pressKey},
                                                          {"type", &ScenarioRunner::typeText},
                                                          {"expect", &ScenarioRunner::expectShown},
                                                          {"waitFor", &ScenarioRunner::waitFor},
                                                          {"waitForUnit", &ScenarioRunner::waitForUnit},
                                                          {"waitForPlayer", &ScenarioRunner::waitForPlayer},
                                                          {"expectFile", &ScenarioRunner::expectFile},
                                                          {"answerFolder", &ScenarioRunner::answerFolder},

                                                          {"expectUnit", &ScenarioRunner::expectUnit},
                                                          {"screenshot", &ScenarioRunner::screenshot}};
    return functions;
}

// Reports the first action whose name has no entry in the map, so a misspelled scenario can fail
// before anything runs rather than partway through.
juce::Result ScenarioRunner::checkActionNames (const Scenario& scenario)
{
    for (const auto& action : scenario.actions)
        if (getActions().count (action.name) == 0)
            return juce::Result::fail ("unknown action \"" + action.name + "\"");

    return juce::Result::ok();
}

// replaceFolderDialog looks for the main window now, so a main window that shows only later keeps
// its desktop dialog. startMs is taken before the timer starts, so all action times count from
// this call.
void ScenarioRunner::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    replaceFolderDialog();
    startMs = clock.getMilliseconds();
    running = true;
    startTimer (pollIntervalMs);
}

// Runs, in order, every action whose time has passed, then finishes once all have run and the
// settling time is over. Example: with actions at 0 and 100 ms, a tick at 105 ms runs both, with
// lateMs 105 and then 5.
void ScenarioRunner::runDueActions()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // A wait that ends moves the start, so the time since the start is taken again after each action.
    const auto getElapsedMs = [this] { return clock.getMilliseconds() - startMs; };

    while (running && nextAction < actions.size() && (juce::uint32) actions[nextAction].atMs <= getElapsedMs())
    {
        // nextAction advances before the call; a waiting action steps it back below, so the same
        // action is called again on the next tick with a larger lateMs.
        const auto& action = actions[nextAction++];
        // How far past its time the action runs; waits and focus checks compare it with their
        // limits, e.g. an action at 1000 ms run at 1012 ms elapsed has lateMs 12.
        lateMs = getElapsedMs() - (juce::uint32) action.atMs;
        const auto result = (this->*getActions().at (action.name)) (action.arguments);

        // A waiting action returned ok only to be tried again: the flag is cleared for the next
        // call, and the loop stops so no later action overtakes it.
        if (std::exchange (waiting, false))
        {
            --nextAction;
            break;
        }

        // finish clears running, which ends the loop; the message names the action and its
        // scheduled time.
        if (result.failed())
            finish (juce::Result::fail (action.name + " at " + juce::String (action.atMs) +
                                        " ms: " + result.getErrorMessage()));
    }

    // Finishing needs every action run and the elapsed time past endMs; running keeps a run that
    // already failed in the loop from finishing a second time.
    if (running && nextAction == actions.size() && getElapsedMs() >= endMs)
        finish (juce::Result::ok());
}

void ScenarioRunner::timerCallback()
{
    runDueActions();
}

// running is cleared and the timer stopped before the callback, so no later tick runs actions
// after the result has been given.
void ScenarioRunner::finish (juce::Result result)
{
    running = false;
    stopTimer();
    finished (result);
}

// Starts erasing the storage of the unit named by "serial" through the core's disk formatter,
// which erases the unit whose id is in its hidId; the Result only says the erase began.
juce::Result ScenarioRunner::deleteRecordings (const juce::var& arguments)
{
    const auto id = findDeviceId (arguments);

    if (id == -1)
        return noUnitInUse (arguments);

    auto& formatter = *targets.core.diskFormatter;

    // A start while it runs would restart the running erase, not begin this one.
    if (formatter.isRunning())
        return juce::Result::fail ("the storage of a unit is still being erased: the deletion did not start");

    // The id is set before start so that the erase starts on this unit.
    formatter.hidId.set (id);
    formatter.start();
    return juce::Result::ok();
}

juce::Result ScenarioRunner::showSettings (const juce::var& arguments)
{
    const auto id = findDeviceId (arguments);

    if (id == -1)
        return noUnitInUse (arguments);

    // The main window's content holds the selection that the settings page follows.
    if (auto* main = findMainComponent())
    {
        main->settingsDeviceId.set (id);
        return juce::Result::ok();
    }

    return juce::Result::fail ("no main window");
}

// Exports one recording from a unit's drive folder into the exports folder, as "wav" unless
// "format" is "mp3". Example: "recording": "take1.wav" gives the exporter the path of "take1" in
// the exports folder, without an extension, while the format's extension goes into its settings.
juce::Result ScenarioRunner::exportRecording (const juce::var& arguments)
{
    const auto drive = ScenarioSetUp::getDriveFolder (targets.drivesFolder, arguments["serial"].toString());
    const auto source = drive.getChildFile (arguments["recording"].toString());
    const auto format = arguments.getProperty ("format", "wav").toString();

    // Fails for a missing file and for an empty name; both are mistakes of the scenario.
    if (!source.existsAsFile() || arguments["recording"].toString().isEmpty())
        return juce::Result::fail ("no recording \"" + arguments["recording"].toString() + "\" on that drive");

    if (format != "wav" && format != "mp3")
        return juce::Result::fail ("expected \"format\": \"wav\" or \"mp3\"");

    auto& exporter = *targets.core.exporter;

    // The exporter drops a request that comes while it runs.
    if (exporter.getState() != AudioExporter::State::Idle)
        return juce::Result::fail ("an earlier export is still running: the export did not start");

    // The format's extension, with its leading dot, goes into the exporter's settings along with
    // fixed further values, set before start so the request uses them.
    exporter.settings.set ({"." + format, 48000.0, 320, 24});
    const auto destination = getExportsFolder().getChildFile (source.getFileNameWithoutExtension());
    // The exports folder may not exist yet; createDirectory makes it, and any missing folders
    // above it.
    destination.getParentDirectory().createDirectory();
    exporter.start ({{source.getFullPathName(), destination.getFullPathName(), {}, {}}});
    return juce::Result::ok();
}

// Session id of the first unit, in the session's order, whose serial number equals "serial"; -1
// when none does.
int ScenarioRunner::findDeviceId (const juce::var& arguments) const
{
    auto& session = *targets.core.session;

    for (auto id : session.getOrderedDeviceIds())
        if (session.getDeviceSlot (id).serialNumber == arguments["serial"].toString())
            return id;

    return -1;
}

// Runs change on the simulated unit keyed by "serial" among the scenario's units; fails without
// calling it when no unit has that serial.
juce::Result ScenarioRunner::withUnit (const juce::var& arguments, const std::function<void (SimulatedUnit&)>& change)
{
    const auto serial = arguments["serial"].toString();
    const auto found = targets.units.find (serial);

    if (found == targets.units.end())
        return juce::Result::fail ("no unit with the serial number \"" + serial + "\"");

    change (*found->second);
    return juce::Result::ok();
}

juce::Result ScenarioRunner::plug (const juce::var& arguments)
{
    return withUnit (arguments, [] (SimulatedUnit& unit) { unit.plug(); });
}

juce::Result ScenarioRunner::unplug (const juce::var& arguments)
{
    return withUnit (arguments, [] (SimulatedUnit& unit) { unit.unplug(); });
}

// Sets the program's appearance setting; parseAppearance gives no value for anything but the three
// names, which fails the action.
juce::Result ScenarioRunner::setAppearance (const juce::var& arguments)
{
    const auto appearance = Scenario::parseAppearance (arguments["value"]);

    if (!appearance.has_value())
        return juce::Result::fail ("expected \"value\": \"auto\", \"light\" or \"dark\"");

    targets.core.settings.appearance.set (*appearance);
    return juce::Result::ok();
}

// Sets whether the scenario's desktop is dark, apart from the program's own appearance setting
// that setAppearance changes.
juce::Result ScenarioRunner::setDesktop (const juce::var& arguments)
{
    const auto dark = Scenario::parseDesktop (arguments["value"]);

    if (!dark.has_value())
        return juce::Result::fail ("expected \"value\": \"light\" or \"dark\"");

    targets.desktop.setDark (*dark);
    return juce::Result::ok();
}

// Without "serial" the id stays -1 and the selection is cleared; with one, the unit must be in the
// session.
juce::Result ScenarioRunner::select (const juce::var& arguments)
{
    const auto id = arguments.hasProperty ("serial") ? findDeviceId (arguments) : -1;

    if (arguments.hasProperty ("serial") && id == -1)
        return noUnitInUse (arguments);

    auto* main = findMainComponent();

    if (main == nullptr)
        return juce::Result::fail ("the main window is not showing");

    // As a press on the unit's tile: the user's choice, also of a unit selected already.
    if (id != -1)
        main->deviceChosen.emit (id);

    // Set in both cases; with no serial this leaves no unit selected.
    main->selectedDeviceId.set (id);
    return juce::Result::ok();
}

// Selects a recording in the core's contents list by its place: "index": 0 is the first entry, and
// a number that is not whole, negative, or past the last entry fails.
juce::Result ScenarioRunner::selectRecording (const juce::var& arguments)
{
    auto& contents = *targets.core.contents;
    const auto index = (int) arguments["index"];

    if (!arguments["index"].isInt() || index < 0 || index >= (int) contents.getEntries().size())
        return juce::Result::fail ("expected \"index\" of a listed recording");

    contents.selectedIndex.set (index);
    return juce::Result::ok();
}

// Checks that input can be sent now: fails with no window on screen or after too long without
// focus, and otherwise returns ok, with waiting set when the focus has not arrived yet so the
// caller returns and the action is tried again.
juce::Result ScenarioRunner::needsInput()
{
    auto* window = findMainWindow();

    if (window == nullptr || window->getPeer() == nullptr)
        return juce::Result::fail ("the main window is not on the screen");

    // Without a window manager nothing gives a window the keyboard focus, which a user's desktop
    // gives at once; input waits until the program has heard that one of its windows has it.
    if (!PeerInput::needsFocus (*window))
        return juce::Result::ok();

    // The limit counts from the action's time: an action at 1000 ms that still finds no focus at
    // 6100 ms elapsed has lateMs 5100 and fails.
    if (lateMs > focusTimeoutMs)
        return juce::Result::fail ("no window of the program has the keyboard focus after " + juce::String (lateMs) +
                                   " ms");

    waiting = true;
    return juce::Result::ok();
}

// As findPlace, but also fails when the point lies under another component, naming the type of
// what covers it so the failing step can be understood.
juce::Result
ScenarioRunner::findTarget (const juce::var& arguments, juce::Component*& component, juce::Point<int>& position)
{
    if (auto result = findPlace (arguments, component, position); result.failed())
        return result;

    // A user cannot press what another component covers there.
    if (!PeerInput::reaches (*component, position))
    {
        // The locator is parsed again only to describe the target; findPlace has already parsed it
        // without error.
        ScreenQuery::Locator locator;
        ScreenQuery::Locator::parse (arguments, locator);
        auto* hit = PeerInput::findComponentAt (position);
        return juce::Result::fail (locator.describe() + " is covered at " + position.toString() + " by " +
                                   (hit == nullptr ? juce::String ("nothing") : juce::String (typeid (*hit).name())));
    }

    return juce::Result::ok();
}

// Finds the showing component that the locator in place describes and a screen point within it;
// place is an action's arguments or, for a drag's "to", an object nested in them.
juce::Result ScenarioRunner::findPlace (const juce::var& place, juce::Component*& component, juce::Point<int>& position)
{
    ScreenQuery::Locator locator;

    if (auto result = ScreenQuery::Locator::parse (place, locator); result.failed())
        return result;

    component = ScreenQuery::find (locator);

    if (component == nullptr)
        return juce::Result::fail (locator.describe() + " is not showing");

    // "x" and "y" place the point within the component, as fractions of its size; the centre by default.
    position = pointWithin (*component, place.getProperty ("x", 0.5), place.getProperty ("y", 0.5));
    return juce::Result::ok();
}

// Screen point at fractions x and y of the component's screen bounds: bounds at (100, 200) of 200
// by 40 with x 0.25 and y 0.5 give (150, 220); fractions outside 0 to 1 give points outside the
// component.
juce::Point<int> ScenarioRunner::pointWithin (const juce::Component& component, double x, double y)
{
    const auto area = component.getScreenBounds().toFloat();
    return juce::Point<float> (area.getX() + area.getWidth() * (float) x, area.getY() + area.getHeight() * (float) y)
        .toInt();
}

// Common start of the pointer actions: input must be possible, then the target found and
// reachable; act runs only when nothing waits or fails, and its result is the action's.
juce::Result ScenarioRunner::withTarget (const juce::var& arguments, const TargetAction& act)
{
    juce::Component* component = nullptr;
    juce::Point<int> position;

    // A waiting needsInput returns ok with waiting set; returning at once leaves the target lookup
    // to the retry.
    if (auto result = needsInput(); result.failed() || waiting)
        return result;

    if (auto result = findTarget (arguments, component, position); result.failed())
        return result;

    return act (*component, position);
}

// Clicks the target with the left or right button, "clicks" times (held between 1 and 3), with the
// parsed "modifiers" held down.
juce::Result ScenarioRunner::click (const juce::var& arguments)
{
    const auto buttonName = arguments.getProperty ("button", "left").toString();
    juce::ModifierKeys held;

    if (buttonName != "left" && buttonName != "right")
        return juce::Result::fail ("expected \"button\": \"left\" or \"right\"");

    if (!PeerInput::parseModifiers (arguments["modifiers"].toString(), held))
        return juce::Result::fail ("expected \"modifiers\" such as \"shift\" or \"ctrl+shift\"");

    // The lambda captures by reference; withTarget calls it before returning, while arguments,
    // held and buttonName still exist.
    return withTarget (arguments,
                       [&] (juce::Component&, juce::Point<int> position)
                       {
                           input.click (position,
                                        juce::jlimit (1, 3, (int) arguments.getProperty ("clicks", 1)),
                                        buttonName == "left" ? PeerInput::Button::left : PeerInput::Button::right,
                                        held);
                           return juce::Result::ok();
                       });
}

// Moves the pointer onto the target without pressing, as a hover.
juce::Result ScenarioRunner::move (const juce::var& arguments)
{
    return withTarget (arguments,
                       [this] (juce::Component&, juce::Point<int> position)
                       {
                           input.moveTo (position);
                           return juce::Result::ok();
                       });
}

// Drags from the target point to another in "steps" pointer moves, 8 by default and held between 1
// and 100.
juce::Result ScenarioRunner::drag (const juce::var& arguments)
{
    return withTarget (arguments,
                       [&] (juce::Component& component, juce::Point<int> from)
                       {
                           // "toX" and "toY" are fractions of the same component's size (they may lie
                           // outside it); the start's by default.
                           auto to = pointWithin (component,
                                                  arguments.getProperty ("toX", arguments.getProperty ("x", 0.5)),
                                                  arguments.getProperty ("toY", arguments.getProperty ("y", 0.5)));

                           // Or "to" names another place as a click names it (a handle dropped on the play head).
                           if (juce::Component* dropTarget = nullptr; arguments.hasProperty ("to"))
                               if (auto result = findPlace (arguments["to"], dropTarget, to); result.failed())
                                   return juce::Result::fail ("to: " + result.getErrorMessage());

                           // When "to" is given, findPlace has replaced the point from "toX" and
                           // "toY" with one in that other component, which is only found, not
                           // checked for being covered.
                           input.drag (from, to, juce::jlimit (1, 100, (int) arguments.getProperty ("steps", 8)));
                           return juce::Result::ok();
                       });
}

// Zero notches would turn nothing, so it counts as a mistake in the scenario, like a number that
// is not whole.
juce::Result ScenarioRunner::turnWheel (const juce::var& arguments)
{
    if (!arguments["notches"].isInt() || (int) arguments["notches"] == 0)
        return juce::Result::fail ("expected \"notches\": a whole number, positive away from the user");

    return withTarget (arguments,
                       [&] (juce::Component&, juce::Point<int> position)
                       {
                           input.turnWheel (position, (int) arguments["notches"]);
                           return juce::Result::ok();
                       });
}

// A key press needs the window's focus but no target component; pressKey returns false for a key
// name it does not know.
juce::Result ScenarioRunner::pressKey (const juce::var& arguments)
{
    if (auto result = needsInput(); result.failed() || waiting)
        return result;

    const auto name = arguments["key"].toString();
    return input.pressKey (name) ? juce::Result::ok() : juce::Result::fail ("no key \"" + name + "\"");
}

// The text is typed only once the focus check passes; typeText returns false for text it cannot
// type.
juce::Result ScenarioRunner::typeText (const juce::var& arguments)
{
    if (auto result = needsInput(); result.failed() || waiting)
        return result;

    return input.typeText (arguments["text"].toString())
               ? juce::Result::ok()
               : juce::Result::fail ("expected \"text\" of printable characters");
}

// Checks once, without waiting; waitFor passes its result to waitUntil, which calls it again on
// each tick until it passes.
juce::Result ScenarioRunner::expectShown (const juce::var& arguments)
{
    // With "absent": true, the thing must not show; "ticked" and "enabled" check its state too.
    ScreenQuery::Locator locator;

    if (auto result = ScreenQuery::Locator::parse (arguments, locator); result.failed())
        return result;

    // A missing "absent" reads as false, so the thing must show by default.
    const bool wanted = !arguments["absent"];
    auto* found = ScreenQuery::find (locator);

    if ((found != nullptr) != wanted)
        return juce::Result::fail (locator.describe() + (wanted ? " is not showing" : " is still showing"));

    // A thing that is rightly absent has no state to check.
    if (found == nullptr)
        return juce::Result::ok();

    if (arguments.hasProperty ("ticked"))
    {
        const auto ticked = ScreenQuery::isTicked (*found);

        if (!ticked.has_value())
            return juce::Result::fail ("expected \"ticked\" of a button or menu item, not of " + locator.describe());

        if (*ticked != (bool) arguments["ticked"])
            return juce::Result::fail (locator.describe() + (*ticked ? " is ticked" : " is not ticked"));
    }

    // isEnabled is asked even without "enabled", but compared only when that argument is present.
    if (const auto enabled = ScreenQuery::isEnabled (*found);
        arguments.hasProperty ("enabled") && enabled != (bool) arguments["enabled"])
        return juce::Result::fail (locator.describe() + (enabled ? " is enabled" : " is disabled"));

    return arguments.hasProperty ("colour") ? checkColour (*found, arguments) : juce::Result::ok();
}

// Compares one pixel of the screen with the expected colour.
juce::Result ScenarioRunner::checkColour (const juce::Component& component, const juce::var& arguments)
{
    // "colour": "#rrggbb", what the screen shows at "x", "y" within the component (the centre by default).
    const auto text = arguments["colour"].toString();

    if (!text.startsWith ("#") || text.length() != 7 || !text.substring (1).containsOnly ("0123456789abcdefABCDEF"))
        return juce::Result::fail ("expected \"colour\": \"#rrggbb\"");

    // "#1a2b3c" becomes "ff1a2b3c": the "ff" alpha in front makes an opaque colour whose last six
    // digits are red, green and blue.
    const auto expected = juce::Colour::fromString ("ff" + text.substring (1));
    const auto position = pointWithin (component, arguments.getProperty ("x", 0.5), arguments.getProperty ("y", 0.5));
    auto* hit = PeerInput::findComponentAt (position);

    if (hit == nullptr)
        return juce::Result::fail ("no window shows at " + position.toString());

    // The snapshot is of the whole top-level window under the point, children included, so it
    // shows whatever is drawn on top there and not only the target.
    auto* window = hit->getTopLevelComponent();
    const auto local = window->getLocalPoint (nullptr, position);
    const auto shown = window->createComponentSnapshot ({local.x, local.y, 1, 1}, true).getPixelAt (0, 0);

    // The shown pixel's alpha is set to full, so only red, green and blue are compared.
    if (shown.withAlpha ((juce::uint8) 0xff) == expected)
        return juce::Result::ok();

    return juce::Result::fail ("the screen shows #" + shown.toDisplayString (false).toLowerCase() + " at " +
                               position.toString() + ", not " + text);
}

// Turns a check into a wait: a pass ends it, a failure past "timeoutMs" (5000 by default) or one
// beginning "expected" ends the run, and any other failure sets waiting so the action is called
// again on the next tick.
juce::Result ScenarioRunner::waitUntil (const juce::Result& check, const juce::var& arguments)
{
    const auto timeoutMs = (juce::uint32) (int) arguments.getProperty ("timeoutMs", 5000);

    if (check.wasOk())
    {
        // Example: a wait at 1000 ms that passes at 1300 ms elapsed has lateMs 300, so startMs
        // moves by 300 and an action at 1500 ms runs 500 ms after the wait passed, as written.
        startMs += lateMs; // the following actions count from now
        return check;
    }

    // A mistake in the action itself ("expected ...") does not mend with time.
    if (lateMs > timeoutMs || check.getErrorMessage().startsWith ("expected"))
        return juce::Result::fail (check.getErrorMessage() + " after " + juce::String (lateMs) + " ms");

    waiting = true;
    return juce::Result::ok();
}

// Waits for what expectShown checks, with the same arguments plus "timeoutMs".
juce::Result ScenarioRunner::waitFor (const juce::var& arguments)
{
    return waitUntil (expectShown (arguments), arguments);
}

juce::Result ScenarioRunner::waitForUnit (const juce::var& arguments)
{
    return waitUntil (checkUnit (arguments), arguments);
}

juce::Result ScenarioRunner::waitForPlayer (const juce::var& arguments)
{
    return waitUntil (checkPlayer (arguments), arguments);
}

// Checks the simulated unit's stored copy of a parameter: "writes" counts the writes it received,
// and otherwise "value" is compared as text or as leading bytes. The serial is checked before the
// parameter name.
juce::Result ScenarioRunner::checkUnit (const juce::var& arguments) const
{
    const auto found = targets.units.find (arguments["serial"].toString());
    const auto id = Scenario::findParameterId (arguments["parameter"].toString());

    if (found == targets.units.end())
        return juce::Result::fail ("expected \"serial\" of a unit of the scenario");

    if (!id.has_value())
        return juce::Result::fail ("expected \"parameter\": the name of one of the unit's parameters");

    const SimulatedParameters parameters (*found->second);
    const auto name = arguments["parameter"].toString();

    // "writes": how many writes of the parameter the unit has received.
    if (arguments.hasProperty ("writes"))
    {
        const auto writes = (int) parameters.getWrites (*id).size();
        return writes == (int) arguments["writes"]
                   ? juce::Result::ok()
                   : juce::Result::fail ("the unit has received " + juce::String (writes) + " writes of " + name);
    }

    // "value": a text (the name), a byte, or a list of bytes that the value begins with.
    const auto value = parameters.getValue (*id);
    const auto expected = arguments["value"];

    if (expected.isString())
    {
        // The text ends at the first zero byte, or at the end of the value when it has none.
        const auto text = juce::String::fromUTF8 ((const char*) value.data(),
                                                  (int) (std::find (value.begin(), value.end(), 0) - value.begin()));
        return text == expected.toString() ? juce::Result::ok()
                                           : juce::Result::fail ("the unit's " + name + " is \"" + text + "\"");
    }

    const auto bytes = readBytes (expected);

    if (bytes.empty())
        return juce::Result::fail ("expected \"value\": a text, a byte or a list of bytes, or \"writes\"");

    juce::StringArray shown;
    // Example: a value [3, 7, 9] passes with [3, 7] and fails with [3, 8] or with [3, 7, 9, 1],
    // which is longer than the value; the message lists only as many bytes as were compared.
    bool same = bytes.size() <= value.size();

    for (size_t i = 0; i < value.size() && i < bytes.size(); ++i)
    {
        same = same && value[i] == bytes[i];
        shown.add (juce::String (value[i]));
    }

    return same ? juce::Result::ok()
                : juce::Result::fail ("the unit's " + name + " is [" + shown.joinIntoString (", ") + "]");
}

// Reads a single number or a list of numbers as bytes; any item that is not a whole number from 0
// to 255, such as 300, gives an empty result, and so does an empty list, which callers treat as no
// value.
std::vector<juce::uint8> ScenarioRunner::readBytes (const juce::var& value)
{
    const juce::Array<juce::var> single{value};
    std::vector<juce::uint8> bytes;

    for (const auto& item : value.isArray() ? *value.getArray() : single)
    {
        if (!item.isInt() || (int) item < 0 || (int) item > 255)
            return {};

        bytes.push_back ((juce::uint8) (int) item);
    }

    return bytes;
}

juce::Result ScenarioRunner::changeUnit (const juce::var& arguments)
{
    // The unit changes one of its values by itself, as its own buttons or its clock's drift would.
    const auto id = Scenario::findParameterId (arguments["parameter"].toString());
    // Text is stored with setText and anything else as bytes; both arguments are checked before
    // the unit is looked up, so a wrong serial is reported only for otherwise valid arguments.
    const auto value = arguments["value"];
    const auto bytes = readBytes (value);

    if (!id.has_value())
        return juce::Result::fail ("expected \"parameter\": the name of one of the unit's parameters");

    if (!value.isString() && bytes.empty())
        return juce::Result::fail ("expected \"value\": a text, a byte or a list of bytes");

    return withUnit (arguments,
                     [&] (SimulatedUnit& unit)
                     {
                         SimulatedParameters parameters (unit);

                         if (value.isString())
                             parameters.setText (*id, value.toString());
                         else
                             parameters.setValue (*id, bytes);
                     });
}

// Reads the player's position in seconds: 96000 samples at 48000 Hz is 2.000 s, and with no sample
// rate yet the position reads as 0 s.
juce::Result ScenarioRunner::checkPlayer (const juce::var& arguments) const
{
    // "playing": the transport runs (or not); "fromSeconds" and "toSeconds" bound where it is.
    const auto& player = *targets.core.player;
    const auto rate = player.sampleRate.get();
    const auto seconds = rate > 0.0 ? (double) player.getSamplePosition() / rate : 0.0;
    const auto where = " at " + juce::String (seconds, 3) + " s";

    if (arguments.hasProperty ("playing") && player.isRunning() != (bool) arguments["playing"])
        return juce::Result::fail (juce::String (player.isRunning() ? "the player plays" : "the player stands") +
                                   where);

    // Without "fromSeconds" and "toSeconds" the bounds are 0 and the largest double, so only
    // "playing" is checked.
    if (seconds < (double) arguments.getProperty ("fromSeconds", 0.0) ||
        seconds > (double) arguments.getProperty ("toSeconds", std::numeric_limits<double>::max()))
        return juce::Result::fail ("the player is" + where);

    return juce::Result::ok();
}

// Checks an exported file's size and then, through ExportedFileCheck, what the other arguments ask
// of it.
juce::Result ScenarioRunner::expectFile (const juce::var& arguments)
{
    // Exports go to "exports" beside the drives' folder; "name" is a file in it, or in a folder in it.
    const auto name = arguments["name"].toString();
    const auto file = getExportsFolder().getChildFile (name);
    const auto minimumBytes = (juce::int64) arguments.getProperty ("minBytes", 1);

    // A name with "..", or an absolute one, could reach outside the exports folder, so it is
    // refused.
    if (name.isEmpty() || name.contains ("..") || juce::File::isAbsolutePath (name))
        return juce::Result::fail ("expected \"name\" of a file in the exports folder");

    // With "absent": true, neither the file nor a numbered name taken instead of it may be there.
    if (arguments["absent"])
    {
        // The pattern is the name without its extension followed by "*", so for "take1.wav" a
        // "take1.mp3" or "take10.wav" in the same folder also counts as present.
        const auto found = file.getParentDirectory().findChildFiles (
            juce::File::findFiles, false, file.getFileNameWithoutExtension() + "*");
        return found.isEmpty() ? juce::Result::ok()
                               : juce::Result::fail ("\"" + found.getFirst().getFileName() + "\" is there");
    }

    // A missing file has size 0, so with "minBytes" at its default of 1 both a missing and an
    // empty file fail here.
    if (file.getSize() < minimumBytes)
        return juce::Result::fail ("no file \"" + name + "\" of at least " + juce::String (minimumBytes) + " bytes");

    const auto checked = ExportedFileCheck::check (file, arguments);
    return checked.wasOk() ? checked : juce::Result::fail ("\"" + name + "\": " + checked.getErrorMessage());
}

// Sets what each later folder dialog of the export pop-over answers; folderAnswer is shared with
// the ScenarioFolderChooser, which reads it when asked, so the answer may be set before an export
// or between exports.
juce::Result ScenarioRunner::answerFolder (const juce::var& arguments)
{
    // "folder" names a folder in the exports folder; "cancel": true cancels the dialog instead.
    const auto name = arguments["folder"].toString();

    if (arguments["cancel"])
    {
        folderAnswer->folder = juce::File();
        return juce::Result::ok();
    }

    // Only a name one level below the exports folder is allowed: a separator or ".." could leave
    // it.
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "..")
        return juce::Result::fail ("expected \"folder\": a name in the exports folder, or \"cancel\": true");

    folderAnswer->folder = getExportsFolder().getChildFile (name);
    return juce::Result::ok();
}

// The exports folder lies beside the drives' folder, in the same parent, under the name "exports".
juce::File ScenarioRunner::getExportsFolder() const
{
    return targets.drivesFolder.getSiblingFile ("exports");
}

// Gives the export pop-over a ScenarioFolderChooser that shares folderAnswer; while the main
// window is not showing, nothing is replaced.
void ScenarioRunner::replaceFolderDialog()
{
    // No dialog of the desktop may open where no user answers it: the scenario answers instead.
    if (auto* main = findMainComponent())
        main->getRightPanel().getWaveformView().getExportPopover().setFolderChooser (
            std::make_unique<ScenarioFolderChooser> (folderAnswer));
}

juce::Result ScenarioRunner::expectUnit (const juce::var& arguments)
{
    // What the unit itself keeps: "firmware" ("1.6.8") and the number of "files" on its drive.
    juce::StringArray wrong;
    // Mismatches are gathered in wrong so that one failure reports both the firmware and the file
    // count; a serial with no unit fails in withUnit instead.
    const auto result = withUnit (
        arguments,
        [&] (SimulatedUnit& unit)
        {
            const auto firmware = FirmwareVersion::fromReleaseNumber (unit.getSettings().releaseNumber).toString();

            if (arguments.hasProperty ("firmware") && arguments["firmware"].toString() != firmware)
                wrong.add ("its firmware is " + firmware);

            const auto drive = ScenarioSetUp::getDriveFolder (targets.drivesFolder, arguments["serial"].toString());
            // Counts only the files directly in the unit's drive folder, not folders.
            const auto files = drive.getNumberOfChildFiles (juce::File::findFiles);

            if (arguments.hasProperty ("files") && (int) arguments["files"] != files)
                wrong.add ("its drive holds " + juce::String (files) + " files");
        });

    if (result.failed() || wrong.isEmpty())
        return result;

    return juce::Result::fail ("unit " + arguments["serial"].toString() + ": " + wrong.joinIntoString (", "));
}

// Saves a PNG of the showing windows as "name" in the screenshots folder; without a screenshots
// folder the action passes and writes nothing, though the name is still checked.
juce::Result ScenarioRunner::screenshot (const juce::var& arguments)
{
    const auto name = arguments["name"].toString();

    if (name.isEmpty() || name.containsAnyOf ("/\\"))
        return juce::Result::fail ("expected \"name\" of a file, without folders");

    if (targets.screenshotsFolder == juce::File())
        return juce::Result::ok();

    const auto file = targets.screenshotsFolder.getChildFile (name + ".png");
    return WindowSnapshot::writePng (WindowSnapshot::captureShowingWindows(), file)
               ? juce::Result::ok()
               : juce::Result::fail ("cannot write " + file.getFullPathName());
}

// Chooses a main menu item by its number, calling the menu's handler directly as a selection from
// the menu would, with 0 as the second argument.
juce::Result ScenarioRunner::chooseMenuItem (const juce::var& arguments)
{
    auto* window = findMainWindow();

    if (window == nullptr)
        return juce::Result::fail ("the main window is not showing");

    if (!arguments["item"].isInt())
        return juce::Result::fail ("expected \"item\": the menu item's number");

    window->getMenu().menuItemSelected ((int) arguments["item"], 0);
    return juce::Result::ok();
}

// Presses a button by its id in the firmware update or the factory reset dialog, whichever shows
// it; triggerClick goes through no pointer, so it needs neither focus nor reachability.
juce::Result ScenarioRunner::pressDialogButton (const juce::var& arguments)
{
    auto* main = findMainComponent();

    if (main == nullptr)
        return juce::Result::fail ("the main window is not showing");

    const auto id = arguments["button"].toString();

    for (juce::Component* dialog : {static_cast<juce::Component*> (&main->getFirmwareUpdateWindow().getContent()),
                                    static_cast<juce::Component*> (&main->getFactoryResetWindow().getContent())})
    {
        try
        {
            // A dialog without a button of that id throws std::out_of_range, caught below, and the
            // next dialog is tried.
            auto& button = findChild<juce::Button> (*dialog, id);

            // A hidden dialog's buttons are passed over, so an id found in both dialogs presses
            // only the one that shows.
            if (dialog->isShowing() && isShownWithin (*dialog, button))
            {
                button.triggerClick();
                return juce::Result::ok();
            }
        }
        catch (const std::out_of_range&)
        {
        }
    }

    return juce::Result::fail ("no dialog shows the button \"" + id + "\"");
}
