// The simulated program's actions run at their times on the real core and simulated units, and
// the run ends once, after the settle time or at the first failed action.
#include "app/AppCore.h"
#include "device/KnownDevice.h"
#include "device/Vel2Rx.h"
#include "simulated/ScenarioRunner.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeThemeProbe.h"
#include "support/fakes/FakeVolumeFinder.h"
#include "support/fakes/ManualClock.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/fixtures/TestWavFile.h"
#include "support/simulator/SimulatedHidBackend.h"
#include "support/simulator/SimulatedParameters.h"

#include <gtest/gtest.h>

namespace
{
using AppearanceType = ApplicationSettings::AppearanceType;

// Builds the real core on a simulated HID bus with one receiver, serial 5E6F7A8B, and a fake
// volume finder. A test then starts a runner from JSON and moves a manual clock on, so actions run
// only when the test calls advance.
class ScenarioRunnerTest : public ::testing::Test
{
protected:
    ScenarioRunnerTest()
    {
        // Marks the receiver and transmitter products as supported before any unit is added or the
        // core is built.
        setSupportedProducts ({receiverProductId, transmitterProductId});
        auto hid = std::make_unique<SimulatedHidBackend>();
        // The pointer is taken before the backend moves into the core's backends.
        receiver = &hid->addUnit (SimulatedUnit::receiver ("5E6F7A8B"));

        AppCore::Backends backends;
        backends.hid = std::move (hid);
        backends.volumeFinder = std::make_unique<FakeVolumeFinder>();
        test = std::make_unique<NullDeviceCore> (std::move (backends));
    }

    /** A runner of the scenario's actions on the core and the receiver, started at the clock's time. */
    void start (const char* json)
    {
        // The JSON must parse and use only known action names; a failed assertion here returns
        // from start before the runner exists.
        const auto parsed = Scenario::parse (json, scenario);
        ASSERT_TRUE (parsed.wasOk()) << parsed.getErrorMessage();
        ASSERT_TRUE (ScenarioRunner::checkActionNames (scenario).wasOk());

        // The targets give the runner the core, the units by serial, the folder whose subfolders,
        // named by serial, stand for the units' drives, and the fake theme probe. Each end result
        // is appended to results.
        runner = std::make_unique<ScenarioRunner> (
            scenario,
            ScenarioRunner::Targets{*test->core, {{"5E6F7A8B", receiver}}, drives.getChildFile ("drives"), desktop},
            [this] (juce::Result result) { results.push_back (result); },
            clock);
        // The run's times count from the clock's time at this call.
        runner->start();
    }

    /** Moves the clock on and runs what is due, as the runner's timer does. */
    void advance (int milliseconds)
    {
        clock.advance (milliseconds);
        // With a manual clock, actions run only here; advance (0) takes one more look without
        // moving time.
        runner->runDueActions();
    }

    std::vector<int> getSessionIds()
    {
        // Rescans first, so the ids follow the unit's current plugged state.
        test->core->hidDevices->rescan();
        return test->core->session->getOrderedDeviceIds();
    }

    TestWavFile::TemporaryFolder drives;
    ManualClock clock;
    FakeThemeProbe desktop;
    SimulatedUnit* receiver = nullptr; // owned by the core's bus
    std::unique_ptr<NullDeviceCore> test;
    Scenario scenario;
    std::unique_ptr<ScenarioRunner> runner;
    std::vector<juce::Result> results;
};
} // namespace

TEST_F (ScenarioRunnerTest, RunsEachActionAtItsTimeAndEndsOnceAfterTheSettleTime)
{
    start (R"({"settleMs": 300,
               "actions": [{"at": 100, "action": "unplug", "serial": "5E6F7A8B"},
                           {"at": 200, "action": "plug", "serial": "5E6F7A8B"},
                           {"at": 200, "action": "appearance", "value": "dark"}]})");
    ASSERT_EQ (getSessionIds().size(), 1u);

    advance (99);
    EXPECT_TRUE (receiver->isPlugged());

    advance (1);
    EXPECT_FALSE (receiver->isPlugged());
    EXPECT_TRUE (getSessionIds().empty());
    // The appearance action due at 200 ms has not run yet, so the setting is still Auto.
    EXPECT_EQ (test->core->settings.appearance.get(), AppearanceType::Auto);

    advance (100);
    // Both actions due at 200 ms run in the same look.
    EXPECT_TRUE (receiver->isPlugged());
    EXPECT_EQ (getSessionIds().size(), 1u);
    EXPECT_EQ (test->core->settings.appearance.get(), AppearanceType::Dark);

    // The last action is at 200 ms and settleMs is 300, so the run ends at 500 ms. The clock
    // stands at 499 here and reaches 500 with the next advance (1).
    advance (299);
    EXPECT_TRUE (results.empty()) << "ended before the screen settled";

    advance (1);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].wasOk());

    // Once the run has ended, more time brings no second result.
    advance (1000);
    EXPECT_EQ (results.size(), 1u) << "ended twice";
}

TEST_F (ScenarioRunnerTest, ActionsThatFallDueTogetherRunTogetherInTheirOrder)
{
    start (R"({"settleMs": 0,
               "actions": [{"at": 50, "action": "appearance", "value": "light"},
                           {"at": 60, "action": "appearance", "value": "dark"}]})");

    // One look at 500 ms runs both due actions in their listed order, so the later dark wins. With
    // settleMs 0 the run ends in that same look.
    advance (500);

    EXPECT_EQ (test->core->settings.appearance.get(), AppearanceType::Dark);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].wasOk());
}

TEST_F (ScenarioRunnerTest, AWaitThatEndsLateMovesTheFollowingActionsAndTheSettleTimeByAsMuch)
{
    // The wait is met at its first look, 500 ms after its time: everything after it counts from then.
    start (R"({"settleMs": 300,
               "actions": [{"at": 0, "action": "waitFor", "kind": "NothingOfThisKind", "absent": true},
                           {"at": 100, "action": "unplug", "serial": "5E6F7A8B"}]})");

    // The first look comes at 500 ms, so the wait holds then and the unplug moves from 100 to 600
    // ms. The receiver is still plugged at 599, unplugged at 600, and the end moves from 400 to
    // 900.
    advance (500);
    advance (99);
    EXPECT_TRUE (receiver->isPlugged()) << "ran before its time after the wait";

    advance (1);
    EXPECT_FALSE (receiver->isPlugged());

    advance (299);
    EXPECT_TRUE (results.empty()) << "ended before the screen settled";

    advance (1);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].wasOk());
}

TEST_F (ScenarioRunnerTest, WithoutActionsTheRunEndsAfterTheSettleTimeFromTheStart)
{
    // Even without an actions member the run ends settleMs after start.
    start (R"({"settleMs": 40})");

    advance (39);
    EXPECT_TRUE (results.empty());

    advance (1);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].wasOk());
}

TEST_F (ScenarioRunnerTest, AFailedActionEndsTheRunWithItsErrorAndNothingAfterItRuns)
{
    // There is no settleMs here; the failure itself ends the run.
    start (R"({"actions": [{"at": 10, "action": "unplug", "serial": "00000000"},
                           {"at": 10, "action": "unplug", "serial": "5E6F7A8B"}]})");

    // Both actions fall due in this look. The first fails on the unknown serial, so the second
    // never unplugs the receiver. The message begins with the action's name and time.
    advance (10);

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].getErrorMessage().toStdString(),
               "unplug at 10 ms: no unit with the serial number \"00000000\"");
    EXPECT_TRUE (receiver->isPlugged());

    advance (5000);
    EXPECT_EQ (results.size(), 1u);
}

TEST_F (ScenarioRunnerTest, AWaitAfterALongWaitHasItsOwnTimeOut)
{
    // The first wait holds for 6 s, longer than the second one's 5 s: the second counts from
    // when the first held, even when both run in the same look at the clock.
    start (R"({"settleMs": 0,
               "actions": [{"at": 0, "action": "waitFor", "text": "First", "timeoutMs": 10000},
                           {"at": 0, "action": "waitFor", "text": "Second"}]})");
    // The text wait finds a label only once it is on the desktop and visible, so the test decides
    // when each wait holds.
    juce::Label first ({}, "First"), second ({}, "Second");

    for (auto* label : {&first, &second})
        label->setBounds (0, 0, 100, 20);

    // At 6000 ms the first label is not shown yet, so the first wait, with its 10 s time-out, goes
    // on waiting.
    advance (6000);
    first.addToDesktop (0);
    first.setVisible (true);
    advance (10);
    // At 6010 ms the first wait holds and the second is looked at in the same call, and it must
    // not fail. The message reads results[0] only when the check fails, that is when a result
    // exists.
    EXPECT_TRUE (results.empty()) << results[0].getErrorMessage();

    advance (100);
    second.addToDesktop (0);
    second.setVisible (true);
    // The second label shows at 6110 ms and is found at 6120 ms. With settleMs 0 the run then ends
    // with success.
    advance (10);

    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].wasOk()) << results[0].getErrorMessage();
}

TEST_F (ScenarioRunnerTest, AnAppearanceActionNeedsAKnownValue)
{
    start (R"({"actions": [{"at": 0, "action": "appearance", "value": "sepia"}]})");

    // advance (0) runs what is due at time 0 without moving the clock.
    advance (0);

    ASSERT_EQ (results.size(), 1u);
    // The value is checked only when the action runs: parsing and the name check in start both
    // passed.
    EXPECT_EQ (results[0].getErrorMessage().toStdString(),
               "appearance at 0 ms: expected \"value\": \"auto\", \"light\" or \"dark\"");
}

TEST_F (ScenarioRunnerTest, DeletingRecordingsStartsTheFormatterOnTheUnitInUse)
{
    std::vector<int> started;
    auto& formatter = *test->core->diskFormatter;
    // Records which unit the formatter started on by reading its hidId at the moment it signals.
    const auto connection = formatter.started.connectScoped ([&] (auto) { started.push_back (formatter.hidId.get()); });
    start (R"({"actions": [{"at": 10, "action": "deleteRecordings", "serial": "5E6F7A8B"},
                           {"at": 20, "action": "deleteRecordings", "serial": "00000000"}]})");

    advance (10);
    // The formatter's unit is the session's first and only device, the receiver.
    EXPECT_EQ (started, std::vector<int>{test->core->session->getOrderedDeviceIds().at (0)});

    advance (10);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].getErrorMessage().toStdString(),
               "deleteRecordings at 20 ms: no unit in use with the serial \"00000000\"");
}

TEST_F (ScenarioRunnerTest, ExportingARecordingStartsTheExporterOnItsFileInTheUnitsDrive)
{
    // A unit's drive is the subfolder named by its serial inside the targets' drives folder.
    const auto recording = drives.getChildFile ("drives").getChildFile ("5E6F7A8B").getChildFile ("REC00001.wav");
    ASSERT_TRUE (recording.getParentDirectory().createDirectory());
    // A mono index signal of 4800 frames at 48000 Hz, a tenth of a second.
    ASSERT_TRUE (TestWavFile::write (recording, TestWavFile::makeIndexSignal (1, 4800), 48000.0));
    auto& exporter = *test->core->exporter;
    int starts = 0;
    const auto connection = exporter.stateChanged.connectScoped ([&] (auto) { ++starts; });
    start (
        R"({"actions": [{"at": 10, "action": "export", "serial": "5E6F7A8B", "recording": "REC00001.wav", "format": "mp3"},
                           {"at": 20, "action": "export", "serial": "5E6F7A8B", "recording": "REC00002.wav"}]})");

    advance (10);
    // One state change by 10 ms shows the export started, and the mp3 format sets the settings'
    // extension.
    EXPECT_EQ (starts, 1);
    EXPECT_EQ (exporter.settings.get().extension, ".mp3");

    advance (10);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].getErrorMessage().toStdString(),
               "export at 20 ms: no recording \"REC00002.wav\" on that drive");
    // Waits for the started export to return to Idle before the test ends.
    ASSERT_TRUE (MessagePump::runUntil ([&] { return exporter.getState() == AudioExporter::State::Idle; }));
}

TEST_F (ScenarioRunnerTest, AnExportNeedsAKnownFormat)
{
    const auto recording = drives.getChildFile ("drives").getChildFile ("5E6F7A8B").getChildFile ("REC00001.wav");
    ASSERT_TRUE (recording.getParentDirectory().createDirectory());
    // The file only has to exist: the run fails on the format, as the expected message shows.
    ASSERT_TRUE (recording.replaceWithText ("x"));
    start (
        R"({"actions": [{"at": 0, "action": "export", "serial": "5E6F7A8B", "recording": "REC00001.wav", "format": "ogg"}]})");

    advance (0);

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].getErrorMessage().toStdString(), "export at 0 ms: expected \"format\": \"wav\" or \"mp3\"");
}

TEST_F (ScenarioRunnerTest, AWaitForTheUnitHoldsTheFollowingActionsUntilTheUnitHasTheValue)
{
    SimulatedParameters parameters (*receiver);
    // The parameter starts at 0, so the wait cannot hold until the test changes it.
    parameters.setValue (Vel2Rx::Param::backlight, {0});
    start (R"({"settleMs": 0,
               "actions": [{"at": 0, "action": "waitForUnit", "serial": "5E6F7A8B", "parameter": "backlight", "value": 1},
                           {"at": 10, "action": "appearance", "value": "dark"}]})");

    // Three seconds pass within the wait's time-out, so there is no result yet, and the appearance
    // action behind the wait has not run.
    advance (3000);
    EXPECT_TRUE (results.empty());
    EXPECT_EQ (test->core->settings.appearance.get(), AppearanceType::Auto);

    parameters.setValue (Vel2Rx::Param::backlight, {1});
    advance (1);
    // The wait holds at 3001 ms. The appearance action's 10 ms now count from there, so it falls
    // due at 3011.
    EXPECT_NE (test->core->settings.appearance.get(), AppearanceType::Dark) << "the next action counts from the wait";

    advance (10);
    EXPECT_EQ (test->core->settings.appearance.get(), AppearanceType::Dark);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].wasOk());
}

namespace
{
struct UnitCheckCase : NamedCase
{
    // The JSON members added to the waitForUnit action.
    const char* check;
    const char* error; // empty: the check holds at once
};

class UnitCheck : public ScenarioRunnerTest, public ::testing::WithParamInterface<UnitCheckCase>
{
};
} // namespace

TEST_P (UnitCheck, ComparesTheUnitsParameterAndSaysWhatItHolds)
{
    SimulatedParameters parameters (*receiver);
    // outputGain holds the bytes 1 and 7 and name holds the text Desk; every case compares against
    // these.
    parameters.setValue (Vel2Rx::Param::outputGain, {1, 7});
    parameters.setText (Vel2::Param::name, "Desk");
    const auto check = juce::String (GetParam().check);
    // Builds one waitForUnit action with a 100 ms time-out around the case's members.
    start (("{\"settleMs\": 0, \"actions\": [{\"at\": 0, \"action\": \"waitForUnit\", \"serial\": \"5E6F7A8B\", "
            "\"timeoutMs\": 100, " +
            check + "}]}")
               .toRawUTF8());

    // The look at 0 ms settles the cases that hold at once and those with a bad parameter or
    // value. The look at 101 ms is past the time-out, so unmet checks fail there.
    advance (0);
    advance (101);

    ASSERT_EQ (results.size(), 1u);
    // For the cases that hold, settleMs 0 ends the run at once with success, whose error message
    // is empty.
    EXPECT_EQ (results[0].getErrorMessage().toStdString(), GetParam().error);
}

// A single number matches the parameter's first byte. writes 0 holds because nothing writes
// backlight in this test. A wrong value's error gives the current value and the time waited, while
// errors in the action's own members come after 0 ms.
INSTANTIATE_TEST_SUITE_P (
    Table,
    UnitCheck,
    ::testing::Values (
        UnitCheckCase{{"bytes"}, R"("parameter": "outputGain", "value": [1, 7])", ""},
        UnitCheckCase{{"firstByte"}, R"("parameter": "outputGain", "value": 1)", ""},
        UnitCheckCase{{"text"}, R"("parameter": "name", "value": "Desk")", ""},
        UnitCheckCase{{"noWrites"}, R"("parameter": "backlight", "writes": 0)", ""},
        UnitCheckCase{{"otherBytes"},
                      R"("parameter": "outputGain", "value": [1, 8])",
                      "waitForUnit at 0 ms: the unit's outputGain is [1, 7] after 101 ms"},
        UnitCheckCase{{"otherText"},
                      R"("parameter": "name", "value": "Stage")",
                      "waitForUnit at 0 ms: the unit's name is \"Desk\" after 101 ms"},
        UnitCheckCase{
            {"unknownParameter"},
            R"("parameter": "volume", "value": 1)",
            "waitForUnit at 0 ms: expected \"parameter\": the name of one of the unit's parameters after 0 ms"},
        UnitCheckCase{
            {"noValue"},
            R"("parameter": "backlight")",
            "waitForUnit at 0 ms: expected \"value\": a text, a byte or a list of bytes, or \"writes\" after 0 ms"}),
    CaseName());

TEST_F (ScenarioRunnerTest, TheDesktopActionChangesWhatTheDesktopAsksFor)
{
    start (R"({"actions": [{"at": 10, "action": "desktop", "value": "dark"},
                           {"at": 20, "action": "desktop", "value": "light"},
                           {"at": 30, "action": "desktop", "value": "sepia"}]})");

    advance (10);
    // The desktop action sets what the fake theme probe reports; unlike appearance it takes no
    // auto value.
    EXPECT_TRUE (desktop.isSystemDark());

    advance (10);
    EXPECT_FALSE (desktop.isSystemDark());

    advance (10);
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].getErrorMessage().toStdString(),
               "desktop at 30 ms: expected \"value\": \"light\" or \"dark\"");
}

TEST_F (ScenarioRunnerTest, AWaitForThePlayerEndsTheRunWhenThePlayerNeverGetsThere)
{
    start (R"({"actions": [{"at": 0, "action": "waitForPlayer", "playing": false, "toSeconds": 0},
                           {"at": 0, "action": "waitForPlayer", "playing": true, "timeoutMs": 50}]})");

    advance (0);
    // The first wait holds at the look at 0 ms. The second has a 50 ms time-out, so the look at 51
    // ms fails it and reports the player's position.
    advance (51);

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].getErrorMessage().toStdString(),
               "waitForPlayer at 0 ms: the player stands at 0.000 s after 51 ms");
}

TEST (ScenarioRunner, KnowsOnlyItsOwnActions)
{
    Scenario scenario;
    // Parsing accepts any action name, and the name check ignores the other members: plug without
    // a serial passes, and dance is reported.
    ASSERT_TRUE (
        Scenario::parse (R"({"actions": [{"at": 0, "action": "plug"}, {"at": 1, "action": "dance"}]})", scenario)
            .wasOk());

    EXPECT_EQ (ScenarioRunner::checkActionNames (scenario).getErrorMessage().toStdString(), "unknown action \"dance\"");
}
