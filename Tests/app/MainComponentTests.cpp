/*
 * Tests the main component on a core of simulated units. It covers which unit is selected and
 * whose settings page is open as units come and go or the user chooses, and the progress window
 * that exports and disk formatting bring up. It also covers the busy flag and its overlay, layout
 * and painting, the space bar's play and pause, and the maintenance dialogs. Each fixture test
 * calls start(), which builds the simulated core and then a MainComponent on it that shares the
 * fixture's busy Property. Parameter tables drive most rules, with plug-in and unplug steps,
 * emitted service signals and real peer input acting for devices and the user.
 */
#include "app/MainWindow.h"
#include "app/Palette.h"
#include "device/FirmwareImages.h"
#include "simulated/PeerInput.h"
#include "support/CaseName.h"
#include "support/DesktopWindow.h"
#include "support/FindChild.h"
#include "support/JucePrinters.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeThemeProbe.h"
#include "support/fixtures/TestWavFile.h"
#include "support/simulator/SimulatedUnitsCore.h"
#include "ui/dialogs/FactoryResetWindow.h"
#include "ui/dialogs/FirmwareUpdateWindow.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ZelkCorvaneMenu.h"
#include "ui/settings/RightPanel.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The main component on the core of simulated units, with the main window's busy Property. */
class MainComponentTest : public ::testing::Test
{
protected:
    // Must run before any helper below, since they all dereference simulated or main. The
    // component is given the new core's session and the fixture's busy flag.
    void start (const std::vector<SimulatedUnit::Settings>& units = {})
    {
        simulated = std::make_unique<SimulatedUnitsCore> (units);
        main = std::make_unique<MainComponent> (getCore(), *getCore().session, busy);
    }

    // The component refers to the core and its session, so it is destroyed while they still exist.
    ~MainComponentTest() override
    {
        main.reset();
        simulated.reset();
    }

    AppCore& getCore() { return simulated->getCore(); }
    // Maps an index into the units given to start, or plugged in later, to the device id the core
    // gave that unit.
    int idOf (std::size_t unit) const { return simulated->idOf (unit); }
    ProgressWindow& getWindow() { return main->getProgressWindow(); }
    const ProgressLookAndFeel& getStyle() { return getWindow().style.get(); }
    // The window counts as up only when it is both on the desktop and visible.
    bool isWindowUp() { return getWindow().isOnDesktop() && getWindow().isVisible(); }
    // Children are addressed by position in the order asserted by the start test: sidebar, right
    // panel, shadow, no-devices overlay, busy overlay.
    juce::Component& getChild (int index) { return *main->getChildComponent (index); }

    // Stands in for the main window's busy flag; tests read it to see whether any blocking window
    // is up.
    Property<bool> busy{false};
    // A temporary folder that lives as long as the fixture; wave files and simulated drive
    // contents are written under it.
    TestWavFile::TemporaryFolder drive;
    std::unique_ptr<SimulatedUnitsCore> simulated;
    std::unique_ptr<MainComponent> main;
};

// --- The device-list rule -----------------------------------------------------------------------

struct DeviceListCase
{
    const char* name;
    std::vector<SimulatedUnit::Settings> units;
    int selectedUnit; // index into units, -1 for none
    // Index of the unit whose settings page should be open, -1 for none.
    int settingsUnit;
    // Whether child 3, the no-devices overlay, is expected to be visible.
    bool noDevicesShown;

    // Names the case in gtest output instead of dumping its fields.
    friend void PrintTo (const DeviceListCase& c, std::ostream* out) { *out << c.name; }
};

class DeviceListRule : public MainComponentTest, public ::testing::WithParamInterface<DeviceListCase>
{
};

TEST_P (DeviceListRule, SelectsTheOnlyUnitAndShowsThePictureWithoutUnits)
{
    const auto& c = GetParam();
    start (c.units);

    // idOrNone turns an index into that unit's id and -1 into no id, so the table can speak in
    // unit indices.
    EXPECT_EQ (main->selectedDeviceId.get(), simulated->idOrNone (c.selectedUnit));
    EXPECT_EQ (main->settingsDeviceId.get(), simulated->idOrNone (c.settingsUnit));
    EXPECT_EQ (getChild (3).isVisible(), c.noDevicesShown);
}

// A lone receiver is both selected and opened. A lone transmitter is selected with its recordings
// but not its settings. Two units leave nothing selected, and no unit shows the picture.
INSTANTIATE_TEST_SUITE_P (
    Table,
    DeviceListRule,
    ::testing::Values (
        DeviceListCase{"NoUnit", {}, -1, -1, true},
        DeviceListCase{"OneReceiverOpensItsSettings", {SimulatedUnit::receiver()}, 0, 0, false},
        DeviceListCase{"OneTransmitterShowsItsRecordings", {SimulatedUnit::transmitter()}, 0, -1, false},
        DeviceListCase{"TwoUnitsSelectNone", {SimulatedUnit::transmitter(), SimulatedUnit::receiver()}, -1, -1, false}),
    CaseName());

TEST_F (MainComponentTest, ASecondUnitClearsTheSelectionAndTheLastOneGoneShowsThePicture)
{
    start ({SimulatedUnit::receiver()});
    ASSERT_EQ (main->settingsDeviceId.get(), idOf (0));

    // A second unit makes the rule's choice ambiguous, so the selection and the settings page are
    // both cleared.
    simulated->plugIn (SimulatedUnit::transmitter());
    EXPECT_EQ (main->selectedDeviceId.get(), -1);
    EXPECT_EQ (main->settingsDeviceId.get(), -1);

    // Back to one unit: the rule selects it again and, since it is a receiver, opens its settings.
    simulated->unplug (1);
    EXPECT_EQ (main->selectedDeviceId.get(), idOf (0));
    EXPECT_EQ (main->settingsDeviceId.get(), idOf (0));

    // With no unit left, the selection clears and the no-devices overlay returns.
    simulated->unplug (0);
    EXPECT_EQ (main->selectedDeviceId.get(), -1);
    EXPECT_TRUE (getChild (3).isVisible());
}

TEST_F (MainComponentTest, AnotherListChangeWithTheSameSingleUnitClosesItsSettingsForGood)
{
    start ({SimulatedUnit::receiver()});

    // A further devices-changed notice with the same lone receiver keeps it selected but closes
    // its settings page.
    getCore().session->devicesChanged.emit (true);

    EXPECT_EQ (main->selectedDeviceId.get(), idOf (0));
    EXPECT_EQ (main->settingsDeviceId.get(), -1);
}

// One row of the user-choice table. It derives from NamedCase, so its name comes first as a braced
// initializer.
struct ChoiceCase : NamedCase
{
    std::vector<SimulatedUnit::Settings> units;
    int chosen; // the unit pressed on
    // Applied to the simulated units after the choice, to plug in or unplug other units.
    std::function<void (SimulatedUnitsCore&)> change;
    int selected, settings; // units, -1 for none
};

class UsersChoice : public MainComponentTest, public ::testing::WithParamInterface<ChoiceCase>
{
};

TEST_P (UsersChoice, StaysWhileItsUnitIsInUse)
{
    const auto& c = GetParam();
    start (c.units);
    ASSERT_EQ (main->selectedDeviceId.get(), -1);
    // The assertion above shows the rule had selected nothing, so this direct set stands for the
    // user's own choice.
    main->selectedDeviceId.set (idOf ((std::size_t) c.chosen)); // as a press on its tile

    c.change (*simulated);

    EXPECT_EQ (main->selectedDeviceId.get(), simulated->idOrNone (c.selected));
    EXPECT_EQ (main->settingsDeviceId.get(), simulated->idOrNone (c.settings));
}

// Two transmitters with distinct identifiers, so plugging in txB adds a separate unit rather than
// repeating txA.
const auto txA = SimulatedUnit::transmitter ("1A2B3C4D"), txB = SimulatedUnit::transmitter ("2B3C4D5E");
const auto rx = SimulatedUnit::receiver();

// Another unit coming or going keeps a chosen transmitter selected with no settings open, and a
// chosen receiver keeps its settings page. Unplugging the chosen receiver, index 2, clears both.
INSTANTIATE_TEST_SUITE_P (
    Table,
    UsersChoice,
    ::testing::Values (ChoiceCase{{"AnotherUnitComes"}, {txA, rx}, 0, [] (auto& s) { s.plugIn (txB); }, 0, -1},
                       ChoiceCase{{"AnotherUnitGoes"}, {txA, txB, rx}, 0, [] (auto& s) { s.unplug (1); }, 0, -1},
                       ChoiceCase{{"AnotherUnitGoesAndComesBack"},
                                  {txA, txB, rx},
                                  0,
                                  [] (auto& s)
                                  {
                                      s.unplug (1);
                                      s.plugIn (txB);
                                  },
                                  0,
                                  -1},
                       ChoiceCase{
                           {"AChosenReceiverKeepsItsPage"}, {txA, rx}, 1, [] (auto& s) { s.plugIn (txB); }, 1, 1},
                       ChoiceCase{{"TheLastOtherUnitGoes"}, {txA, rx}, 1, [] (auto& s) { s.unplug (0); }, 1, 1},
                       // A chosen transmitter is away for its drive, which keeps its slot: a receiver shows going.
                       ChoiceCase{{"TheChosenUnitGoes"}, {txA, txB, rx}, 2, [] (auto& s) { s.unplug (2); }, -1, -1}),
    CaseName());

// A press on the tile of the lone transmitter, which the rule selected already, is the user's choice
// all the same: a receiver plugged in afterwards takes neither the unit nor its open recording
// away. Left untouched, the lone transmitter gives way to the second unit, and its recording goes.
class LoneUnitPressed : public MainComponentTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (LoneUnitPressed, StaysChosenWithItsRecordingWhenASecondUnitComes)
{
    // The press below goes through the window peer, which needs a display.
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto pressed = GetParam();
    start ({txA});
    ASSERT_EQ (main->selectedDeviceId.get(), idOf (0));
    // Putting the component on the desktop gives it a peer, so PeerInput can deliver a real click.
    main->addToDesktop (0);
    main->setVisible (true);
    auto& contents = *getCore().contents;
    // Lists two recordings from the simulated drive so that index 1 exists.
    ASSERT_TRUE (simulated->listRecordings (drive.getChildFile ("drive"), 2));

    if (pressed)
    {
        auto& tile = *main->getSidebar().getDeviceList().getTile (0);
        // The offset of 200 by 80 from the tile's top-left lands on its background rather than on
        // a child control. PeerInput::reaches confirms the point hits the tile before the click.
        const auto point = tile.getScreenPosition() + juce::Point<int> (200, 80); // the tile's background
        ASSERT_TRUE (PeerInput::reaches (tile, point));
        PeerInput().click (point);
    }

    // Choosing a recording loads it into the player, which the assertion confirms before the
    // second unit arrives.
    contents.selectedIndex.set (1);
    const auto recording = contents.getSelectedRecording().path;
    ASSERT_EQ (getCore().player->file.get(), recording);

    // The receiver is the second unit the device-list rule reacts to.
    simulated->plugIn (rx);

    // Untouched, the selection, the recording index and the player's file all clear. Pressed, all
    // three stay and the recording list stays visible.
    EXPECT_EQ (main->selectedDeviceId.get(), pressed ? idOf (0) : -1);
    EXPECT_EQ (contents.selectedIndex.get(), pressed ? 1 : -1);
    EXPECT_EQ (getCore().player->file.get(), pressed ? recording : juce::String());
    EXPECT_EQ (main->getSidebar().getRecordingList().isVisible(), pressed);
}

INSTANTIATE_TEST_SUITE_P (Table,
                          LoneUnitPressed,
                          ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "ByTheUser" : "Untouched"); });

// --- The selection rules ------------------------------------------------------------------------

// With a transmitter (unit 0) and a receiver (unit 1) present; -1 is none.
constexpr int unknownId = -2; // stands for 12345, which no unit has

struct SelectionCase
{
    const char* name;
    // Runs the case's steps with the component, the core, and the ids of the transmitter and the
    // receiver.
    std::function<void (MainComponent&, AppCore&, int tx, int rx)> act;
    int selected, settings; // 0 the transmitter, 1 the receiver, -1 none
    // The expected selected recording index, -1 for none.
    int recording;

    friend void PrintTo (const SelectionCase& c, std::ostream* out) { *out << c.name; }
};

class SelectionRules : public MainComponentTest, public ::testing::WithParamInterface<SelectionCase>
{
};

TEST_P (SelectionRules, KeepSettingsPageAndRecordingApart)
{
    const auto& c = GetParam();
    start ({SimulatedUnit::transmitter(), SimulatedUnit::receiver()});
    // Maps expectation codes to ids: unknownId to the raw 12345 that the unknown-id case sets, and
    // other values through idOrNone.
    const auto unit = [this] (int i) { return i == unknownId ? 12345 : simulated->idOrNone (i); };

    // With two units present the rule selects nothing, so the case's steps alone set the state
    // checked below.
    c.act (*main, getCore(), idOf (0), idOf (1));

    EXPECT_EQ (main->selectedDeviceId.get(), unit (c.selected));
    EXPECT_EQ (main->settingsDeviceId.get(), unit (c.settings));
    EXPECT_EQ (getCore().contents->selectedIndex.get(), c.recording);
}

// Choosing the receiver opens its settings, and choosing the transmitter closes them. An id no
// unit has stays selected but opens nothing. Choosing a unit or opening settings drops the
// recording, picking a recording closes settings, and closing settings leaves the recording.
INSTANTIATE_TEST_SUITE_P (Table,
                          SelectionRules,
                          ::testing::Values (SelectionCase{"ReceiverChosenOpensItsSettings",
                                                           [] (auto& m, auto&, int, int rx)
                                                           { m.selectedDeviceId.set (rx); },
                                                           1,
                                                           1,
                                                           -1},
                                             SelectionCase{"TransmitterChosenClosesSettings",
                                                           [] (auto& m, auto&, int tx, int rx)
                                                           {
                                                               m.selectedDeviceId.set (rx);
                                                               // The switch from the receiver to the transmitter is
                                                               // what must close the open settings page.
                                                               m.selectedDeviceId.set (tx);
                                                           },
                                                           0,
                                                           -1,
                                                           -1},
                                             SelectionCase{"UnknownIdOpensNothing",
                                                           [] (auto& m, auto&, int, int rx)
                                                           {
                                                               m.selectedDeviceId.set (rx);
                                                               // 12345 matches no unit, yet it is kept as the
                                                               // selection.
                                                               m.selectedDeviceId.set (12345);
                                                           },
                                                           unknownId,
                                                           -1,
                                                           -1},
                                             SelectionCase{"ChoosingAUnitDropsTheRecording",
                                                           [] (auto& m, auto& core, int tx, int)
                                                           {
                                                               // The recording is picked before the choice; the
                                                               // expected -1 shows the choice cleared it.
                                                               core.contents->selectedIndex.set (1);
                                                               m.selectedDeviceId.set (tx);
                                                           },
                                                           0,
                                                           -1,
                                                           -1},
                                             SelectionCase{"SettingsButtonDropsTheRecording",
                                                           [] (auto& m, auto& core, int tx, int)
                                                           {
                                                               m.selectedDeviceId.set (tx);
                                                               // The recording is picked while the transmitter is
                                                               // selected; opening its settings afterwards must
                                                               // drop it.
                                                               core.contents->selectedIndex.set (1);
                                                               m.settingsDeviceId.set (tx);
                                                           },
                                                           0,
                                                           0,
                                                           -1},
                                             SelectionCase{"PickingARecordingClosesSettings",
                                                           [] (auto& m, auto& core, int tx, int)
                                                           {
                                                               m.selectedDeviceId.set (tx);
                                                               m.settingsDeviceId.set (tx);
                                                               // Picking recording 0 while settings are open must
                                                               // close them.
                                                               core.contents->selectedIndex.set (0);
                                                           },
                                                           0,
                                                           -1,
                                                           0},
                                             SelectionCase{"ClosingSettingsKeepsTheRecording",
                                                           [] (auto& m, auto& core, int tx, int)
                                                           {
                                                               m.selectedDeviceId.set (tx);
                                                               core.contents->selectedIndex.set (0);
                                                               // Setting -1 closes settings without touching
                                                               // recording 0.
                                                               m.settingsDeviceId.set (-1);
                                                           },
                                                           0,
                                                           -1,
                                                           0}),
                          CaseName());

// --- The progress window --------------------------------------------------------------------------

using ExportState = AudioExporter::State;

/** One step of an export as the exporter reports it. */
struct ExportEvent
{
    // start is replayed as a Preparing state change, progress as a set of the exporter's progress,
    // and end as a finished signal carrying state.
    enum Kind
    {
        start,
        progress,
        end
    } kind;
    // Read only for progress events.
    double value = 0.0;
    // Read only for end events.
    ExportState state = ExportState::Idle;
};

struct ExportCase
{
    const char* name;
    std::vector<ExportEvent> events;
    // windowUp also predicts busy and the busy overlay. barShown predicts both the window's
    // showBar property and the bar's visibility.
    bool windowUp, barShown;
    // Translation key of the expected message, nullptr for an empty message.
    const char* message;
    const char* button; // nullptr: no button
    // Expected window progress; -1.0 is its value before the exporter's progress first changes.
    double progress;

    friend void PrintTo (const ExportCase& c, std::ostream* out) { *out << c.name; }
};

class ExportSequence : public MainComponentTest, public ::testing::WithParamInterface<ExportCase>
{
};

TEST_P (ExportSequence, ShowsItsProgressAndItsEnd)
{
    const auto& c = GetParam();
    start();
    auto& exporter = *getCore().exporter;

    // Replays the events in order through the exporter's own signals, as the exporter would emit
    // them.
    for (const auto& event : c.events)
    {
        if (event.kind == ExportEvent::start)
            exporter.stateChanged.emit (ExportState::Preparing);
        else if (event.kind == ExportEvent::progress)
            exporter.progress.set (event.value);
        else
            exporter.finished.emit (event.state);
    }

    EXPECT_EQ (isWindowUp(), c.windowUp);
    EXPECT_EQ (busy.get(), c.windowUp);
    // Visible exactly when the window is up in every export case.
    EXPECT_EQ (getChild (4).isVisible(), c.windowUp); // the busy overlay
    EXPECT_EQ (getWindow().showBar.get(), c.barShown);
    EXPECT_EQ (getWindow().getContent().getBar().isVisible(), c.barShown);
    EXPECT_EQ (getWindow().progress.get(), c.progress);

    const auto& style = getStyle();
    // Every export case keeps the export title, whatever its end.
    EXPECT_EQ (style.title, juce::translate ("EXPORT_IN_PROGRESS"));
    EXPECT_EQ (style.message, c.message == nullptr ? juce::String() : juce::translate (c.message));
    EXPECT_EQ (style.showButton, c.button != nullptr);
    EXPECT_EQ (style.buttonText, c.button == nullptr ? juce::String() : juce::translate (c.button));
}

// Shared first events: a start, then a progress of 0.5.
const ExportEvent started{ExportEvent::start}, halfway{ExportEvent::progress, 0.5};

// Finished and Failed keep the window up with CLOSE and no bar, and Failed keeps the last progress
// of 0.5. Cancelled takes the window down. A new start after an end resets progress to -1 and
// brings back the bar and CANCEL.
INSTANTIATE_TEST_SUITE_P (
    Table,
    ExportSequence,
    ::testing::Values (
        // The bar runs its animation until the exporter's progress first changes.
        ExportCase{"Started", {started}, true, true, nullptr, "CANCEL", -1.0},
        ExportCase{"Halfway", {started, halfway}, true, true, nullptr, "CANCEL", 0.5},
        ExportCase{"Finished",
                   {started, halfway, {ExportEvent::progress, 1.0}, {ExportEvent::end, 0, ExportState::Finished}},
                   true,
                   false,
                   "EXPORT_COMPLETE",
                   "CLOSE",
                   1.0},
        ExportCase{"Failed",
                   {started, halfway, {ExportEvent::end, 0, ExportState::Failed}},
                   true,
                   false,
                   "EXPORT_ERROR",
                   "CLOSE",
                   0.5},
        ExportCase{"Cancelled",
                   {started, halfway, {ExportEvent::end, 0, ExportState::Cancelled}},
                   false,
                   false,
                   nullptr,
                   "CANCEL",
                   0.5},
        ExportCase{"StartedAgainAfterAnEnd",
                   {started, {ExportEvent::end, 0, ExportState::Finished}, started},
                   true,
                   true,
                   nullptr,
                   "CANCEL",
                   -1.0}),
    CaseName());

TEST_F (MainComponentTest, TheStylesOfAnExportCarryThePaletteAndFonts)
{
    start();
    // While exporting, title and background take palette colours 31 and 34 and the button and bar
    // take fixed colours. The message colour stays unset, since no message shows.
    getCore().exporter->stateChanged.emit (ExportState::Preparing);

    auto style = getStyle();
    EXPECT_EQ (style.titleColour, getColour (31));
    EXPECT_EQ (style.backgroundColour, getColour (34));
    EXPECT_EQ (style.buttonColour, juce::Colour (0xffc82a1d));
    EXPECT_EQ (style.barForegroundColour, juce::Colour (0xff65c979));
    EXPECT_EQ (style.messageColour, juce::Colour());

    // After finishing, the button and message take palette colours and both bar colours are
    // cleared, since the bar is hidden.
    getCore().exporter->finished.emit (ExportState::Finished);

    style = getStyle();
    EXPECT_EQ (style.buttonColour, getColour (32));
    EXPECT_EQ (style.messageColour, getColour (31));
    EXPECT_EQ (style.barBackgroundColour, juce::Colour());
    EXPECT_EQ (style.barForegroundColour, juce::Colour());
}

TEST_F (MainComponentTest, CancelAsksTheExporterToStopAndCloseTakesTheWindowDown)
{
    start();
    auto& exporter = *getCore().exporter;
    exporter.stateChanged.emit (ExportState::Preparing);

    // While exporting, the button only asks the exporter to stop, so the window stays up until a
    // finished signal arrives.
    getWindow().getContent().getButton().triggerClick();
    // triggerClick runs the button's callback asynchronously, so pending messages are dispatched
    // before checking.
    MessagePump::dispatchPending();
    EXPECT_TRUE (exporter.cancelRequested.load());
    EXPECT_TRUE (isWindowUp());

    // Cleared by hand, so the later check shows the close press did not ask to cancel again.
    exporter.cancelRequested = false;
    exporter.finished.emit (ExportState::Finished);
    // After the end, the same button closes the window and clears busy.
    getWindow().getContent().getButton().triggerClick();
    MessagePump::dispatchPending();
    EXPECT_FALSE (isWindowUp());
    EXPECT_FALSE (busy.get());
    EXPECT_FALSE (exporter.cancelRequested.load());
}

// The window manager's close acts as the window's button: cancel while exporting, close when done;
// while recordings are deleted it is ignored. Busy never stays set with no window shown.
TEST_F (MainComponentTest, TheWindowManagersCloseActsAsTheButton)
{
    start();
    auto& exporter = *getCore().exporter;

    exporter.stateChanged.emit (ExportState::Preparing);
    // A close during an export only requests cancellation; the Cancelled end that follows is what
    // takes the window down.
    getWindow().closeButtonPressed();
    EXPECT_TRUE (exporter.cancelRequested.load());
    EXPECT_TRUE (isWindowUp());
    exporter.finished.emit (ExportState::Cancelled);
    EXPECT_FALSE (isWindowUp());
    EXPECT_FALSE (busy.get());

    exporter.cancelRequested = false;
    exporter.stateChanged.emit (ExportState::Preparing);
    exporter.finished.emit (ExportState::Failed);
    // After a failure the close takes the window down at once.
    getWindow().closeButtonPressed();
    EXPECT_FALSE (isWindowUp());
    EXPECT_FALSE (busy.get());
    EXPECT_FALSE (exporter.cancelRequested.load());

    // The formatter's started signal opens the deletion window, and only its finished signal, here
    // Done, takes it down and clears busy.
    getCore().diskFormatter->started.emit (Vel2DiskFormatter::State::CheckDevice);
    getWindow().closeButtonPressed();
    EXPECT_TRUE (isWindowUp());
    EXPECT_TRUE (busy.get());
    getCore().diskFormatter->finished.emit (Vel2DiskFormatter::State::Done);
    EXPECT_FALSE (isWindowUp());
    EXPECT_FALSE (busy.get());
}

TEST_F (MainComponentTest, ARealExportShowsItsEndAndAFailedOneItsError)
{
    start();
    auto& exporter = *getCore().exporter;
    const auto source = drive.getChildFile ("REC00001.wav");
    // A short wave file at 48000 Hz, written into the temporary drive, is the export's source.
    ASSERT_TRUE (TestWavFile::write (source, TestWavFile::makeIndexSignal (1, 48000), 48000.0));
    exporter.settings.set ({".wav", 48000.0, 0, 24});

    // A real start opens the window and sets busy at once, before the export has run.
    exporter.start ({{source.getFullPathName(), drive.getChildFile ("out").getFullPathName(), {}, {}}});
    EXPECT_TRUE (isWindowUp());
    EXPECT_TRUE (busy.get());
    // The bar hides when the export ends, so waiting for showBar to drop waits for the end, within
    // the limit of 20000 given to runUntil.
    ASSERT_TRUE (MessagePump::runUntil ([&] { return !getWindow().showBar.get(); }, 20000));
    EXPECT_EQ (getStyle().message, juce::translate ("EXPORT_COMPLETE"));
    EXPECT_EQ (getWindow().progress.get(), 1.0);

    getWindow().getContent().getButton().triggerClick();
    MessagePump::dispatchPending();
    ASSERT_FALSE (isWindowUp());

    // A source that does not exist ends the export with its error message and leaves the window
    // up.
    exporter.start (
        {{drive.getChildFile ("missing.wav").getFullPathName(), drive.getChildFile ("out").getFullPathName(), {}, {}}});
    ASSERT_TRUE (MessagePump::runUntil ([&] { return !getWindow().showBar.get(); }, 20000));
    EXPECT_TRUE (isWindowUp());
    EXPECT_EQ (getStyle().message, juce::translate ("EXPORT_ERROR"));
}

TEST_F (MainComponentTest, DeletingRecordingsShowsTheWindowWithoutButtonUntilTheFormatterEnds)
{
    start ({SimulatedUnit::transmitter()});
    auto& formatter = *getCore().diskFormatter;

    // The formatter is aimed at the transmitter's id before it starts.
    formatter.hidId.set (idOf (0));
    formatter.start();

    EXPECT_TRUE (isWindowUp());
    EXPECT_TRUE (busy.get());
    EXPECT_EQ (getStyle().title, juce::translate ("Deleting recordings..."));
    EXPECT_EQ (getStyle().message, juce::translate ("Please wait until finished"));
    EXPECT_FALSE (getStyle().showButton);
    // A progress of -1 keeps the bar animating, since deletion reports no steps here.
    EXPECT_EQ (getWindow().progress.get(), -1.0);
    EXPECT_TRUE (getWindow().getContent().getBar().isVisible());

    // The window has no button, so it must come down by itself when the formatter finishes.
    ASSERT_TRUE (MessagePump::runUntil ([&] { return !isWindowUp(); }, 20000));
    EXPECT_FALSE (busy.get());
    EXPECT_FALSE (getChild (4).isVisible());
}

TEST_F (MainComponentTest, AFailedDeletionClosesTheWindowToo)
{
    start();
    auto& formatter = *getCore().diskFormatter;

    formatter.hidId.set (4711); // no such unit
    // Starting still opens the window, even though the id matches no unit.
    formatter.start();
    EXPECT_TRUE (isWindowUp());

    // The failed run also closes the window and clears busy.
    ASSERT_TRUE (MessagePump::runUntil ([&] { return !isWindowUp(); }, 20000));
    EXPECT_FALSE (busy.get());
}

struct ProgressLayoutCase
{
    const char* name;
    // Drives the core into the state whose layout is checked.
    std::function<void (AppCore&)> show;
    juce::Rectangle<int> message, bar, button; // empty: hidden

    friend void PrintTo (const ProgressLayoutCase& c, std::ostream* out) { *out << c.name; }
};

class ProgressLayout : public MainComponentTest, public ::testing::WithParamInterface<ProgressLayoutCase>
{
};

TEST_P (ProgressLayout, PlacesWhatTheStyleShows)
{
    const auto& c = GetParam();
    start();
    c.show (getCore());
    auto& content = getWindow().getContent();
    // Hidden children count as an empty rectangle, so one comparison checks both visibility and
    // placement.
    const auto boundsIfShown = [] (juce::Component& child)
    { return child.isVisible() ? child.getBounds() : juce::Rectangle<int>(); };

    // The content is 400 by 126, with the title at y 16 in every case.
    EXPECT_EQ (content.getLocalBounds(), juce::Rectangle<int> (400, 126));
    EXPECT_EQ (boundsIfShown (content.getTitleLabel()), juce::Rectangle<int> (0, 16, 400, 18));
    EXPECT_EQ (boundsIfShown (content.getMessageLabel()), c.message);
    EXPECT_EQ (boundsIfShown (content.getBar()), c.bar);
    EXPECT_EQ (boundsIfShown (content.getButton()), c.button);
}

// Deleting shows a message and a bar but no button. A running export shows a bar and a button but
// no message. A finished export shows the message and a button and hides the bar.
INSTANTIATE_TEST_SUITE_P (
    Table,
    ProgressLayout,
    ::testing::Values (ProgressLayoutCase{"Deleting",
                                          [] (AppCore& core)
                                          { core.diskFormatter->started.emit (Vel2DiskFormatter::State::CheckDevice); },
                                          {0, 44, 400, 13},
                                          {8, 63, 384, 14},
                                          {}},
                       ProgressLayoutCase{"RunningExport",
                                          [] (AppCore& core)
                                          { core.exporter->stateChanged.emit (ExportState::Preparing); },
                                          {},
                                          {10, 44, 380, 18},
                                          {134, 75, 132, 13}},
                       ProgressLayoutCase{"FinishedExport",
                                          [] (AppCore& core)
                                          {
                                              core.exporter->stateChanged.emit (ExportState::Preparing);
                                              core.exporter->finished.emit (ExportState::Finished);
                                          },
                                          {0, 44, 400, 13},
                                          {},
                                          {133, 72, 133, 10}}),
    CaseName());

// --- Busy ------------------------------------------------------------------------------------------

struct BusyStep
{
    // The window a step shows or hides, and busyAfter is the busy value expected once it has.
    BusyWindows::Window window;
    bool shown;
    bool busyAfter;
};

struct BusyCase
{
    const char* name;
    std::vector<BusyStep> steps;

    friend void PrintTo (const BusyCase& c, std::ostream* out) { *out << c.name; }
};

class BusyWithWindows : public ::testing::TestWithParam<BusyCase>
{
};

TEST_P (BusyWithWindows, LastsWhileAnyWindowIsUp)
{
    // BusyWindows drives this Property on its own, with no main component involved.
    Property<bool> busy{false};
    BusyWindows windows (busy);
    int step = 0;

    for (const auto& s : GetParam().steps)
    {
        windows.setShown (s.window, s.shown);
        // step counts the steps, so a failure names the one it followed.
        EXPECT_EQ (busy.get(), s.busyAfter) << "after step " << step++;
    }
}

constexpr auto progressWindow = BusyWindows::progress, firmware = BusyWindows::firmwareUpdate,
               factoryReset = BusyWindows::factoryReset;

// Busy stays set while any window is shown, in whichever order they close. Hiding an already
// hidden window does not clear busy while another is still up.
INSTANTIATE_TEST_SUITE_P (Table,
                          BusyWithWindows,
                          ::testing::Values (BusyCase{"OneWindow",
                                                      {{progressWindow, true, true}, {progressWindow, false, false}}},
                                             BusyCase{"SecondClosesFirst",
                                                      {{firmware, true, true},
                                                       {progressWindow, true, true},
                                                       {progressWindow, false, true},
                                                       {firmware, false, false}}},
                                             BusyCase{"FirstClosesFirst",
                                                      {{factoryReset, true, true},
                                                       {firmware, true, true},
                                                       {factoryReset, false, true},
                                                       {firmware, false, false}}},
                                             BusyCase{"HidingTwiceIsOnce",
                                                      {{progressWindow, true, true},
                                                       {firmware, true, true},
                                                       {firmware, false, true},
                                                       {firmware, false, true},
                                                       {progressWindow, false, false}}}),
                          CaseName());

TEST_F (MainComponentTest, WhileBusyTheOverlayCoversEverythingAndTakesTheClicks)
{
    start();
    main->setVisible (true);
    // The overlay is the last child, which puts it above all the others.
    auto& overlay = getChild (main->getNumChildComponents() - 1);
    EXPECT_FALSE (overlay.isVisible());

    busy.set (true);

    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBounds(), main->getLocalBounds());
    // The first point lies in the sidebar and the second in the right panel; both hit the overlay,
    // so it takes clicks everywhere.
    EXPECT_EQ (main->getComponentAt (100, 100), &overlay);
    EXPECT_EQ (main->getComponentAt (600, 400), &overlay);
    busy.set (false);
    EXPECT_FALSE (overlay.isVisible());
}
} // namespace

namespace
{
// --- Layout and painting ---------------------------------------------------------------------------

struct LayoutCase
{
    int width;
    // Expected bounds of the sidebar, the right panel, and the shadow strip along their seam.
    juce::Rectangle<int> sidebar, rightPanel, shadow;

    friend void PrintTo (const LayoutCase& c, std::ostream* out) { *out << c.width; }
};

class MainLayout : public MainComponentTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (MainLayout, GivesTheSidebarUpTo276AndTheRestToTheRightPanel)
{
    const auto& c = GetParam();
    start();
    // The height stays at 640; only the width varies.
    main->setSize (c.width, 640);

    EXPECT_EQ (getChild (0).getBounds(), c.sidebar);
    EXPECT_EQ (getChild (1).getBounds(), c.rightPanel);
    EXPECT_EQ (getChild (2).getBounds(), c.shadow);
    // Both overlays cover the whole component at every width.
    EXPECT_EQ (getChild (3).getBounds(), juce::Rectangle<int> (c.width, 640));
    EXPECT_EQ (getChild (4).getBounds(), juce::Rectangle<int> (c.width, 640));
}

// At 860 the sidebar takes 276, the panel gets the remaining 584 and the shadow is 6 wide at x
// 276. At 280 only 4 remain, so panel and shadow are 4 wide. At 200 the sidebar shrinks to the
// whole width and both are 0 wide.
INSTANTIATE_TEST_SUITE_P (Widths,
                          MainLayout,
                          ::testing::Values (LayoutCase{860, {0, 0, 276, 640}, {276, 0, 584, 640}, {276, 0, 6, 640}},
                                             LayoutCase{280, {0, 0, 276, 640}, {276, 0, 4, 640}, {276, 0, 4, 640}},
                                             LayoutCase{200, {0, 0, 200, 640}, {200, 0, 0, 640}, {200, 0, 0, 640}}),
                          [] (const auto& info) { return "Width" + std::to_string (info.param.width); });

TEST_F (MainComponentTest, StartsAt860By640WithTheBusyOverlayOnTop)
{
    start();

    EXPECT_EQ (main->getLocalBounds(), juce::Rectangle<int> (860, 640));
    EXPECT_TRUE (main->isOpaque());
    // Exactly five children, in the order the other tests index them by.
    ASSERT_EQ (main->getNumChildComponents(), 5);
    EXPECT_TRUE (getChild (0).isVisible() && getChild (1).isVisible() && getChild (2).isVisible());
    EXPECT_NE (dynamic_cast<MainComponent::NoDevicesOverlay*> (&getChild (3)), nullptr);
    EXPECT_NE (dynamic_cast<FillComponent*> (&getChild (4)), nullptr);
    EXPECT_EQ (dynamic_cast<FillComponent&> (getChild (4)).colour.get(), juce::Colour (0x99000000));
}

/** Whether any pixel of the area has this colour (text is drawn with anti-aliasing around its ink). */
bool containsColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Stops at the first exact match; an empty area has no pixels and yields false.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;

    return false;
}

class NoDevicesPicture : public MainComponentTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (NoDevicesPicture, ShowsTheRingTheRequestAndTheVersion)
{
    // Sets the appearance flag for this run only; the setter restores it when it goes out of
    // scope.
    const juce::ScopedValueSetter<bool> appearance (darkAppearance, GetParam());
    start();
    // A snapshot renders the component straight into an image, without a window on screen.
    const auto image = main->createComponentSnapshot (main->getLocalBounds());
    const juce::Colour picture (0xffeaeaea), version (0xff7a7a7a);

    // The ring's top and bottom on the picture's centre line, its bar at the centre, and the hole between.
    EXPECT_EQ (image.getPixelAt (430, 196), picture);
    EXPECT_EQ (image.getPixelAt (430, 381), picture);
    EXPECT_EQ (image.getPixelAt (430, 288), picture);
    // Inside the ring's hole and at the far corner, the palette's colour 22 shows through.
    EXPECT_EQ (image.getPixelAt (470, 250), getColour (22));
    EXPECT_EQ (image.getPixelAt (10, 10), getColour (22));
    EXPECT_EQ (image.getPixelAt (430, 187), getColour (22)); // just above the ring

    // Colour 0 ink lies in the band from y 431 to 452 and nowhere from 400 to 430. The version
    // colour appears from y 610 to 630 near the left edge but not from 560 to 600.
    EXPECT_TRUE (containsColour (image, {200, 431, 460, 21}, getColour (0)));
    EXPECT_FALSE (containsColour (image, {0, 400, 860, 30}, getColour (0)));
    EXPECT_TRUE (containsColour (image, {15, 610, 40, 20}, version));
    EXPECT_FALSE (containsColour (image, {15, 560, 40, 40}, version));
}

// The same checks run under both the light and the dark appearance.
INSTANTIATE_TEST_SUITE_P (Appearances,
                          NoDevicesPicture,
                          ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "Dark" : "Light"; });

TEST_F (MainComponentTest, TheShadowFadesFromDarkToNothing)
{
    start ({SimulatedUnit::receiver()});
    const auto image = main->createComponentSnapshot (main->getLocalBounds());
    // What the right panel shows on that row (the receiver's settings page), away from the seam.
    const auto background = image.getPixelAt (400, 300);
    // Two points of the right panel on the same row must match, so the panel is flat there and the
    // shadow's change against it is measurable.
    ASSERT_EQ (image.getPixelAt (300, 300), background);

    // Nearly black at alpha 0x26 on the seam, lighter with every pixel, and gone at 6 pixels.
    EXPECT_NEAR (image.getPixelAt (276, 300).getRed(), background.overlaidWith (juce::Colour (0x26000000)).getRed(), 6);

    // Each of the five columns from 277 to 281 is lighter than the one before, 281 is still darker
    // than the background, and 282 equals it.
    for (int x = 277; x < 282; ++x)
        EXPECT_GT (image.getPixelAt (x, 300).getRed(), image.getPixelAt (x - 1, 300).getRed()) << x;

    EXPECT_LT (image.getPixelAt (281, 300).getRed(), background.getRed());
    EXPECT_EQ (image.getPixelAt (282, 300), background);
}

// The shadow only paints: along the seam, a press reaches what the right panel has there (the
// waveform of the chosen recording and its selection handles, the transport below it).
TEST_F (MainComponentTest, APressOnTheShadowReachesWhatLiesUnderIt)
{
    start ({SimulatedUnit::transmitter()});
    ASSERT_TRUE (simulated->listRecordings (drive.getChildFile ("drive"), 1));
    getCore().contents->selectedIndex.set (0);
    main->setVisible (true);
    auto& right = main->getRightPanel();

    // Samples every 20th row across the shadow columns 276 to 281. Each point must resolve through
    // main to the same child the right panel resolves it to.
    for (int y = 0; y < main->getHeight(); y += 20)
    {
        for (int x = 276; x < 282; ++x)
        {
            // Converts the point from main's coordinates into the panel's before asking it.
            auto* underneath = right.getComponentAt (juce::Point<int> (x, y) - right.getPosition());
            ASSERT_NE (underneath, nullptr);
            EXPECT_EQ (main->getComponentAt (x, y), underneath) << x << ", " << y;
        }
    }
}

TEST (DeviceBadge, ReadsRxOrTxAndNothingForAnEmptySlot)
{
    DeviceSlot slot;
    // A default slot has no type set, so no badge is made for it.
    EXPECT_EQ (MainComponent::createDeviceBadge (slot), nullptr);

    for (auto kind : {Vel2::DeviceKind::Receiver, Vel2::DeviceKind::Transmitter})
    {
        slot.type.set (kind);
        const auto badge = MainComponent::createDeviceBadge (slot);
        ASSERT_NE (badge, nullptr);
        // Both badges share the same 20 by 12 drawable bounds, so only the letter shapes tell them
        // apart.
        EXPECT_EQ (badge->getDrawableBounds(), juce::Rectangle<float> (20.0f, 12.0f));
    }

    // The two letters differ where the first letter's bowl closes: R has ink there, T does not.
    const auto inkAt = [] (Vel2::DeviceKind kind, int x, int y)
    {
        DeviceSlot s;
        s.type.set (kind);
        juce::Image image (juce::Image::ARGB, 200, 120, true);
        juce::Graphics g (image);
        // Stretched to 200 by 120, ten times the badge's bounds, so one badge unit spans 10
        // pixels.
        MainComponent::createDeviceBadge (s)->drawWithin (
            g, {200.0f, 120.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);
        // Alpha above 0x80 counts as ink, which ignores faint anti-aliased edges.
        return image.getPixelAt (x, y).getAlpha() > 0x80;
    };
    EXPECT_TRUE (inkAt (Vel2::DeviceKind::Receiver, 85, 45));
    EXPECT_FALSE (inkAt (Vel2::DeviceKind::Transmitter, 85, 45));
    EXPECT_TRUE (inkAt (Vel2::DeviceKind::Transmitter, 2, 60)); // the outline
}

// --- Lifetime ---------------------------------------------------------------------------------------

TEST_F (MainComponentTest, LeavesNoCallbackOnTheServicesWhenItGoes)
{
    start ({SimulatedUnit::transmitter()});
    // Counts are taken with no component alive, as the baseline.
    main.reset();
    auto& core = getCore();
    const auto counts = [&]
    {
        return std::vector<int>{core.exporter->stateChanged.getNumCallbacks(),
                                core.exporter->finished.getNumCallbacks(),
                                core.exporter->progress.changed.getNumCallbacks(),
                                core.contents->selectedIndex.changed.getNumCallbacks(),
                                core.session->devicesChanged.getNumCallbacks(),
                                core.session->updateRequired.getNumCallbacks(),
                                core.diskFormatter->started.getNumCallbacks(),
                                core.diskFormatter->finished.getNumCallbacks(),
                                busy.changed.getNumCallbacks()};
    };
    const auto before = counts();

    main = std::make_unique<MainComponent> (core, *core.session, busy);
    // A new component must add callbacks, so the final comparison is not equal by default.
    EXPECT_NE (counts(), before);
    main.reset();

    // After destruction every listed signal is back at its baseline count.
    EXPECT_EQ (counts(), before);
    core.exporter->stateChanged.emit (ExportState::Preparing); // reaches nothing that is gone
    // Emitting on both services after destruction would run any leftover callback against a
    // destroyed component.
    core.session->devicesChanged.emit (true);
}

TEST_F (MainComponentTest, AnUpdateTheSessionAsksForRequestsTheFirmwareDialog)
{
    start();
    int requests = 0;
    const auto connection = main->showFirmwareUpdate.connectScoped ([&] (bool) { ++requests; });

    // One updateRequired from the session must yield exactly one request for the dialog.
    getCore().session->updateRequired.emit (true);

    EXPECT_EQ (requests, 1);
}
} // namespace

namespace
{
// --- The space bar ------------------------------------------------------------------------------------

enum class Focus
{
    // The values index the targets array in the SpaceBar test, so their order must match it.
    mainComponent,
    button,
    textField
};

struct SpaceCase
{
    const char* name;
    Focus focus;
    juce::KeyPress key;
    // recordingSelected chooses recording 1 first, startRunning starts the player, and isBusy sets
    // the busy flag just before the key.
    bool recordingSelected, startRunning, isBusy;
    // handled is what the peer returns for the key, and runningAfter is the player's state
    // afterwards.
    bool handled, runningAfter;

    friend void PrintTo (const SpaceCase& c, std::ostream* out) { *out << c.name; }
};

class SpaceBar : public MainComponentTest, public ::testing::WithParamInterface<SpaceCase>
{
protected:
    /** Puts the main component on the desktop and gives the child the keyboard focus. */
    bool focusOn (juce::Component& target)
    {
        // A desktop peer is needed both for keyboard focus and for handleKeyPress below.
        main->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        main->setVisible (true);
        // Keeps grabbing focus on each pass until it holds, since the window may not accept it at
        // once.
        return MessagePump::runUntil (
            [&]
            {
                target.grabKeyboardFocus();
                return target.hasKeyboardFocus (false);
            });
    }
};

TEST_P (SpaceBar, PlaysAndPausesUnlessATextFieldHasTheFocus)
{
    const auto& c = GetParam();
    start ({SimulatedUnit::transmitter()});
    ASSERT_TRUE (simulated->listRecordings (drive.getChildFile ("drive"), 2));
    auto& player = *getCore().player;

    if (c.recordingSelected)
        getCore().contents->selectedIndex.set (1);

    if (c.startRunning)
        player.play(); // the published `playing` follows only at the player's next tick

    // A button and a text field added to the component give the focus cases their targets.
    juce::TextButton button ("button");
    juce::TextEditor textField;
    main->addAndMakeVisible (button);
    main->addAndMakeVisible (textField);
    button.setBounds (300, 10, 80, 20);
    textField.setBounds (300, 40, 80, 20);
    juce::Component* targets[] = {main.get(), &button, &textField};
    // The Focus value picks the target from the array, in the enum's declared order.
    ASSERT_TRUE (focusOn (*targets[(int) c.focus]));
    // Busy is set after focus is in place, right before the key arrives.
    busy.set (c.isBusy);

    // Sent through the peer, so the key takes the real route from the focused child upward.
    const auto handled = main->getPeer()->handleKeyPress (c.key);

    EXPECT_EQ (handled, c.handled);
    EXPECT_EQ (player.isRunning(), c.runningAfter);
    // Only a focused text field receives the space as typed text.
    EXPECT_EQ (textField.getText(), c.focus == Focus::textField ? " " : "");
    // Stops the player so that a running one does not outlive the test.
    player.stop();
}

// A plain space with no modifiers.
const juce::KeyPress space (juce::KeyPress::spaceKey, {}, ' ');

juce::KeyPress spaceWith (int modifier)
{
    return juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys (modifier), ' ');
}

// Space plays or pauses when a recording is chosen and nothing blocks it, even through a focused
// button. A focused text field takes it as typing, handled but leaving the player alone. Busy, no
// recording, a modifier or another key leave it unhandled. In the Control case the player was
// already running and stays so, showing the key did nothing.
INSTANTIATE_TEST_SUITE_P (
    Table,
    SpaceBar,
    ::testing::Values (
        SpaceCase{"PlaysWhenStopped", Focus::mainComponent, space, true, false, false, true, true},
        SpaceCase{"PausesWhenPlaying", Focus::mainComponent, space, true, true, false, true, false},
        SpaceCase{"ReachesThroughAFocusedButton", Focus::button, space, true, false, false, true, true},
        SpaceCase{"LeftToAFocusedTextField", Focus::textField, space, true, false, false, true, false},
        SpaceCase{"LeftToTheFrameworkWhileBusy", Focus::mainComponent, space, true, false, true, false, false},
        SpaceCase{
            "LeftToTheFrameworkWithoutARecording", Focus::mainComponent, space, false, false, false, false, false},
        SpaceCase{"NotWithShift",
                  Focus::mainComponent,
                  spaceWith (juce::ModifierKeys::shiftModifier),
                  true,
                  false,
                  false,
                  false,
                  false},
        SpaceCase{"NotWithControl",
                  Focus::mainComponent,
                  spaceWith (juce::ModifierKeys::ctrlModifier),
                  true,
                  true,
                  false,
                  false,
                  true},
        SpaceCase{"NotWithAlt",
                  Focus::mainComponent,
                  spaceWith (juce::ModifierKeys::altModifier),
                  true,
                  false,
                  false,
                  false,
                  false},
        SpaceCase{
            "NotAnotherKey", Focus::mainComponent, juce::KeyPress ('a', {}, 'a'), true, false, false, false, false}),
    CaseName());
} // namespace

namespace
{
// In the real window nothing needs to be clicked first: the window hands its focus to the main
// component when it becomes active, so the space bar works as soon as a recording is chosen. A
// name field that closes takes the focus with it: nothing has it then, and the keys go to the
// window itself, which still hands the space bar to the main component.
class SpaceBarInTheWindow : public MainComponentTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P (SpaceBarInTheWindow, PlaysTheChosenRecording)
{
    const bool nothingFocused = GetParam();
    // Builds the core directly rather than through start(), since the real main window creates its
    // own main component.
    simulated =
        std::make_unique<SimulatedUnitsCore> (std::vector<SimulatedUnit::Settings>{SimulatedUnit::transmitter()});
    FakeThemeProbe probe;
    // Its own title: the launch test, on the same display, looks for the program's window by name.
    ZelkCorvaneApplication::MainWindow window (
        "Space bar test", getCore(), *simulated->rig->test.watcher, getCore().settings, probe);
    // The window's content must be the main component, so the keys the window gets can reach it.
    auto* content = window.getContentComponent();
    ASSERT_NE (dynamic_cast<MainComponent*> (content), nullptr);
    // After the window: its sidebar hands the selected transmitter's drive path to the scanner.
    ASSERT_TRUE (simulated->listRecordings (drive.getChildFile ("drive"), 2));
    getCore().contents->selectedIndex.set (0);

    // Bringing the window to the front and activating it is what hands focus to its content, which
    // is awaited below.
    window.toFront (true);
    ASSERT_TRUE (MessagePump::runUntil ([&] { return content->hasKeyboardFocus (false); }));

    if (nothingFocused)
    {
        // Leaves nothing focused, so the key goes to the window itself.
        content->giveAwayKeyboardFocus();
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    }

    // Sent to the window's peer, as a real key press would arrive.
    const auto handled = window.getPeer()->handleKeyPress (space);

    EXPECT_TRUE (handled);
    EXPECT_TRUE (getCore().player->isRunning());
    getCore().player->stop();
}

INSTANTIATE_TEST_SUITE_P (Focus,
                          SpaceBarInTheWindow,
                          ::testing::Bool(),
                          [] (const ::testing::TestParamInfo<bool>& info)
                          { return std::string (info.param ? "NothingFocused" : "MainComponentFocused"); });
} // namespace

// --- The maintenance dialogs ---------------------------------------------------------------------
namespace
{
TEST_F (MainComponentTest, TheMenusFactoryResetOpensItsDialogWhichMakesBusyAndSuspends)
{
    start ({SimulatedUnit::transmitter()});
    Signal<ZelkCorvaneMenuItem> menuItems;
    // Hooks the component to a menu signal that the test emits in place of the real menu.
    main->connectMenu (menuItems);
    auto& window = main->getFactoryResetWindow();

    menuItems.emit (ZelkCorvaneMenuItem::Quit);
    EXPECT_FALSE (window.shown.get()) << "only the factory reset is handled here";

    // Factory reset opens the dialog at its first state, sets busy and suspends the session.
    menuItems.emit (ZelkCorvaneMenuItem::FactoryReset);
    EXPECT_TRUE (window.shown.get());
    EXPECT_EQ (window.getContent().state.get(), FactoryResetComponent::State::UnplugAll);
    EXPECT_TRUE (busy.get());
    EXPECT_TRUE (getCore().session->suspended.get());

    window.closeButtonPressed(); // the window manager's close: the dialog's cancel
    // Cancelling undoes all three.
    EXPECT_FALSE (window.shown.get());
    EXPECT_FALSE (busy.get());
    EXPECT_FALSE (getCore().session->suspended.get());
}

TEST_F (MainComponentTest, AFailedFactoryResetEndsTheSuspensionWithItsDialogAndANewUnitIsTaken)
{
    // The program's placeholder firmware never reaches a unit that is not declared simulated: the
    // reset's firmware step fails at once, as it does for a real unit.
    if (!isPlaceholderFirmware())
        GTEST_SKIP() << "a real firmware archive is embedded";

    start ({SimulatedUnit::transmitter()});
    auto& session = *getCore().session;
    Signal<ZelkCorvaneMenuItem> menuItems;
    main->connectMenu (menuItems);
    auto& window = main->getFactoryResetWindow();
    auto& dialog = window.getContent();
    const auto button = [&] (const char* id) -> juce::TextButton& { return findChild<juce::TextButton> (dialog, id); };

    menuItems.emit (ZelkCorvaneMenuItem::FactoryReset);
    // Unplugging the unit, plugging it back and rescanning takes the dialog from UnplugAll to
    // Ready, as asserted below.
    simulated->unplug (0);
    simulated->units[0]->plug();
    getCore().hidDevices->rescan();
    ASSERT_EQ (dialog.state.get(), FactoryResetComponent::State::Ready);
    // Reset, then confirm, starts the reset, which is then awaited until it reaches Failed.
    ASSERT_TRUE (click (button ("reset")));
    ASSERT_TRUE (click (button ("confirm")));
    ASSERT_TRUE (MessagePump::runUntil ([&] { return dialog.state.get() == FactoryResetComponent::State::Failed; }));
    EXPECT_TRUE (session.suspended.get()) << "the dialog shows its end";

    // Done closes the dialog and ends the session's suspension.
    ASSERT_TRUE (click (button ("done")));

    EXPECT_FALSE (window.shown.get());
    EXPECT_FALSE (session.suspended.get());
    EXPECT_TRUE (session.getDeviceSlot (idOf (0)).present.get()) << "the unit of the failed reset is in use again";
    simulated->plugIn (SimulatedUnit::receiver());
    EXPECT_TRUE (session.getDeviceSlot (idOf (1)).present.get()) << "a unit plugged in afterwards is taken";
}

TEST_F (MainComponentTest, AFirmwareRequestOpensTheUpdateDialogAndBusyFollowsIt)
{
    auto old = SimulatedUnit::transmitter();
    // An old release number makes the start's scan ask for an update.
    old.releaseNumber = 0x0150;
    start ({old});
    auto& window = main->getFirmwareUpdateWindow();

    // The start's scan found the old unit and asked for the dialog.
    EXPECT_TRUE (window.shown.get());
    EXPECT_TRUE (busy.get());
    EXPECT_FALSE (getCore().session->suspended.get()) << "an update alone does not suspend the session";

    window.closeButtonPressed();
    EXPECT_FALSE (window.shown.get());
    EXPECT_FALSE (busy.get());

    // A later request reopens the dialog, and close() shuts it so it does not outlive the test.
    main->showFirmwareUpdate.emit (true);
    EXPECT_TRUE (window.shown.get());
    window.close();
}
} // namespace
