/*
 * Tests the factory-reset dialog against a MaintenanceRig of simulated units: which state each
 * event leads to, which buttons and labels each state shows, the widgets' rectangles, where each
 * state's picture lands, whole runs that update then reset, fail, or see a unit swapped, closing
 * through the window, and the picture colours in light and dark. The fixture counts close requests
 * and records each announced state, so runs can be checked as a sequence. Tests either force a
 * state or plug units and rescan HID, then pump messages or run the rig until a state is reached.
 */
#include "app/Palette.h"
#include "support/AppearanceGuard.h"
#include "support/CaseName.h"
#include "support/FindChild.h"
#include "support/MaintenanceDialogLayout.h"
#include "support/MessagePump.h"
#include "support/PictureInk.h"
#include "support/simulator/MaintenanceRig.h"
#include "support/simulator/SimulatedFirmware.h"
#include "ui/dialogs/FactoryResetComponent.h"
#include "ui/dialogs/FactoryResetWindow.h"

#include <gtest/gtest.h>

#include <set>

using State = FactoryResetComponent::State;

namespace
{
// Read as release numbers 1.6.5 and 1.6.8: a unit plugged at version165 shows "1.6.5" and ends the
// restore at version168.
constexpr juce::uint16 version165 = 0x0165, version168 = 0x0168;

// The names are indexed by the enum's int value, so their order must follow State's declaration
// order, eight entries.
const char* nameOf (State s)
{
    static const char* const names[] = {
        "UnplugAll", "ConnectDevice", "Ready", "Confirm", "UpdatingFirmware", "Resetting", "Failed", "Complete"};
    return names[(int) s];
}

class FactoryResetDialog : public ::testing::Test
{
protected:
    // Connected before any test body runs, so every state the dialog announces from start() on
    // lands in statesSeen.
    FactoryResetDialog()
    {
        dialog.closeRequested.connect ([this] (bool) { ++closeRequests; });
        dialog.state.changed.connect ([this] (State s) { statesSeen.push_back (s); });
    }

    juce::TextButton& button (const char* id) { return findChild<juce::TextButton> (dialog, id); }
    juce::Label& label (const char* id) { return findChild<juce::Label> (dialog, id); }
    bool shows (juce::Component& widget) { return isShownWithin (dialog, widget); }

    // An ASSERT in a void helper returns only from press, yet still fails the test and names the
    // button that could not be clicked.
    void press (const char* id) { ASSERT_TRUE (click (button (id))) << id; }

    // With no argument a transmitter at version168 is plugged, so the dialog needs no update
    // before a reset.
    SimulatedUnit& plug (const SimulatedUnit::Settings& settings = SimulatedUnit::transmitter())
    {
        return rig.plug (settings, version168);
    }

    AppearanceGuard appearance;
    MaintenanceRig rig;
    // The dialog is built from the rig's members, so rig must stay declared before dialog: it is
    // then built first and destroyed last.
    FactoryResetComponent dialog{rig.hid, rig.resetter, rig.updater, rig.session};
    int closeRequests = 0;
    std::vector<State> statesSeen;
};

// --- Transitions ---------------------------------------------------------------------------------

enum class Event
{
    plugOne,
    plugTwo,
    unplugAll,
    resetButton,
    // These four emit the updater's and resetter's signals directly, as if another dialog had
    // started a job, while this dialog starts nothing.
    foreignUpdaterStarted,
    foreignUpdaterFailed,
    foreignResetterStarted,
    foreignResetterFinished
};

struct TransitionCase
{
    const char* name;
    // How many transmitters are plugged before the start state is forced.
    int unitsBefore;
    State from;
    Event event;
    State to;
};

void PrintTo (const TransitionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Transitions : public FactoryResetDialog, public ::testing::WithParamInterface<TransitionCase>
{
};
} // namespace

TEST_P (Transitions, StateByEvent)
{
    const auto& c = GetParam();
    std::vector<SimulatedUnit*> units;
    for (int i = 0; i < c.unitsBefore; ++i)
        units.push_back (&plug (SimulatedUnit::transmitter (juce::String (10000000 + i))));
    // Forced after plugging, so whatever state the plugging led to is replaced by the state under
    // test.
    dialog.state.forceSet (c.from);

    switch (c.event)
    {
        case Event::plugOne:
            plug (SimulatedUnit::receiver());
            break;
        case Event::plugTwo:
            // Both receivers are added before a single rescan, so the dialog sees two units at
            // once rather than one and then two.
            rig.firmware.simulator.addUnit (SimulatedUnit::receiver ("AAAA0001"));
            rig.firmware.simulator.addUnit (SimulatedUnit::receiver ("AAAA0002"));
            rig.hid.rescan();
            break;
        case Event::unplugAll:
            for (auto* unit : units)
                unit->unplug();
            rig.hid.rescan();
            break;
        case Event::resetButton:
            dialog.state.forceSet (c.from); // the button shows only in some states; its action is tested here
            findChild<juce::TextButton> (dialog, "reset").setVisible (true);
            findChild<juce::TextButton> (dialog, "reset").setEnabled (true);
            press ("reset");
            break;
        case Event::foreignUpdaterStarted:
            rig.updater.started.emit (VEL2FirmwareUpdater::State::WaitForDevice);
            break;
        case Event::foreignUpdaterFailed:
            rig.updater.finished.emit (VEL2FirmwareUpdater::State::Failed);
            break;
        case Event::foreignResetterStarted:
            rig.resetter.started.emit (Vel2FactoryResetter::State::Start);
            break;
        case Event::foreignResetterFinished:
            rig.resetter.finished.emit (Vel2FactoryResetter::State::Done);
            break;
    }

    // Queued notifications reach the dialog only when pumped, so the state is read after them.
    MessagePump::dispatchPending();
    EXPECT_EQ (dialog.state.get(), c.to) << nameOf (dialog.state.get());
}

// Units count the plugged transmitters plus any added: "ReadyToUnplugAllWithTwo" plugs a receiver
// beside one transmitter, so two units ask for UnplugAll, while from UpdatingFirmware on the count
// is ignored.
INSTANTIATE_TEST_SUITE_P (
    FactoryResetDialog,
    Transitions,
    ::testing::Values (
        TransitionCase{"UnplugAllToConnectWhenEmpty", 2, State::UnplugAll, Event::unplugAll, State::ConnectDevice},
        TransitionCase{"UnplugAllStaysWithUnitsLeft", 1, State::UnplugAll, Event::plugOne, State::UnplugAll},
        TransitionCase{"ConnectToReadyWithOne", 0, State::ConnectDevice, Event::plugOne, State::Ready},
        TransitionCase{"ConnectToUnplugAllWithTwo", 0, State::ConnectDevice, Event::plugTwo, State::UnplugAll},
        TransitionCase{"ReadyToConnectWhenEmpty", 1, State::Ready, Event::unplugAll, State::ConnectDevice},
        TransitionCase{"ReadyToUnplugAllWithTwo", 1, State::Ready, Event::plugOne, State::UnplugAll},
        TransitionCase{"ConfirmToConnectWhenEmpty", 1, State::Confirm, Event::unplugAll, State::ConnectDevice},
        TransitionCase{"ConfirmToUnplugAllWithTwo", 1, State::Confirm, Event::plugOne, State::UnplugAll},
        TransitionCase{"UpdatingIgnoresUnits", 1, State::UpdatingFirmware, Event::unplugAll, State::UpdatingFirmware},
        TransitionCase{"ResettingIgnoresUnits", 1, State::Resetting, Event::plugOne, State::Resetting},
        TransitionCase{"CompleteIgnoresUnits", 0, State::Complete, Event::plugOne, State::Complete},
        TransitionCase{"FailedIgnoresUnits", 0, State::Failed, Event::plugTwo, State::Failed},
        TransitionCase{"ResetButtonConfirms", 1, State::Ready, Event::resetButton, State::Confirm},
        TransitionCase{
            "ForeignUpdaterStartLeavesConfirm", 1, State::Confirm, Event::foreignUpdaterStarted, State::Confirm},
        TransitionCase{
            "ForeignUpdaterFailureLeavesConfirm", 1, State::Confirm, Event::foreignUpdaterFailed, State::Confirm},
        TransitionCase{"ForeignResetterStartLeavesReady", 1, State::Ready, Event::foreignResetterStarted, State::Ready},
        TransitionCase{"ForeignResetterEndLeavesConnect",
                       0,
                       State::ConnectDevice,
                       Event::foreignResetterFinished,
                       State::ConnectDevice}),
    CaseName());

// --- Buttons -------------------------------------------------------------------------------------

namespace
{
struct ButtonCase
{
    State state;
    // Each flag says whether that button shows in the state; resetEnabled is checked only where
    // reset shows.
    bool cancel, reset, resetEnabled, confirm, done;
};

void PrintTo (const ButtonCase& c, std::ostream* os)
{
    *os << nameOf (c.state);
}

class Buttons : public FactoryResetDialog, public ::testing::WithParamInterface<ButtonCase>
{
};
} // namespace

TEST_P (Buttons, ShownByState)
{
    const auto& c = GetParam();
    plug();
    dialog.state.forceSet (c.state);

    EXPECT_EQ (shows (button ("cancel")), c.cancel);
    EXPECT_EQ (shows (button ("reset")), c.reset);
    // The check is an implication, so it passes whenever reset is hidden.
    EXPECT_TRUE (!c.reset || button ("reset").isEnabled() == c.resetEnabled);
    EXPECT_EQ (shows (button ("confirm")), c.confirm);
    EXPECT_EQ (shows (button ("done")), c.done);
    // Relies on State's order: the name shows from Ready onward except while a job runs, so
    // Confirm, Failed and Complete show it.
    EXPECT_EQ (shows (label ("name")),
               c.state >= State::Ready && c.state != State::UpdatingFirmware && c.state != State::Resetting);
}

// ConnectDevice shows reset disabled and Ready enables it; Failed and Complete offer only done.
INSTANTIATE_TEST_SUITE_P (FactoryResetDialog,
                          Buttons,
                          ::testing::Values (ButtonCase{State::UnplugAll, true, false, false, false, false},
                                             ButtonCase{State::ConnectDevice, true, true, false, false, false},
                                             ButtonCase{State::Ready, true, true, true, false, false},
                                             ButtonCase{State::Confirm, true, false, false, true, false},
                                             ButtonCase{State::UpdatingFirmware, false, false, false, false, false},
                                             ButtonCase{State::Resetting, false, false, false, false, false},
                                             ButtonCase{State::Failed, false, false, false, false, true},
                                             ButtonCase{State::Complete, false, false, false, false, true}),
                          [] (const auto& info) { return std::string (nameOf (info.param.state)); });

// --- Layout --------------------------------------------------------------------------------------

TEST_F (FactoryResetDialog, EveryWidgetOfBothPagesHasItsRectangle)
{
    plug();
    dialog.state.forceSet (State::Ready);
    // Cancel and done share one rectangle, reset and confirm another; by the Buttons table no
    // state shows both buttons of a pair.
    expectMaintenanceDialogLayout (dialog,
                                   {{"cancel", {138, 91, 84, 21}},
                                    {"done", {138, 91, 84, 21}},
                                    {"reset", {228, 91, 144, 21}},
                                    {"confirm", {228, 91, 144, 21}}});

    // 144 is the width of the right-hand rectangle both buttons must fit their text into.
    for (const auto* id : {"reset", "confirm"})
        expectRightButtonFitsItsText (dialog, button (id), 144);
}

namespace
{
/** The box a state's picture is fitted into on the card, and the part of the card searched for its ink. */
struct PictureBoxCase
{
    State state;
    juce::Rectangle<float> box;
    juce::Rectangle<int> searched;
};

void PrintTo (const PictureBoxCase& c, std::ostream* os)
{
    *os << nameOf (c.state);
}

class PictureBox : public FactoryResetDialog, public ::testing::WithParamInterface<PictureBoxCase>
{
};

// The whole 98 by 98 card, and its top 56 rows, which leave out the name shown below the picture
// in Ready and Confirm.
const juce::Rectangle<int> wholeCard (17, 15, 98, 98), overTheName (17, 15, 98, 56);
} // namespace

TEST_P (PictureBox, ThePictureFillsItsBoxOnTheCard)
{
    const auto& c = GetParam();
    plug();
    dialog.state.forceSet (c.state);
    const auto picture = dialog.getStatePicture (c.state);
    ASSERT_NE (picture, nullptr);

    // The picture is drawn alone into its box and the ink of colour 7 found within the searched
    // part; an empty result would make the comparison below meaningless.
    const auto expected = findPictureInk (*picture, c.box, getColour (7), c.searched);
    ASSERT_FALSE (expected.isEmpty());

    // Snapshot at scale 1 of the whole dialog, so its pixels share the coordinates of box and
    // searched.
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
    // Equal bounds mean the dialog draws the picture exactly into its box on the card.
    EXPECT_EQ (findInk (image, c.searched, getColour (7)), expected);
}

INSTANTIATE_TEST_SUITE_P (FactoryResetDialog,
                          PictureBox,
                          ::testing::Values (PictureBoxCase{State::UnplugAll, {20, 18, 92, 92}, wholeCard},
                                             PictureBoxCase{State::ConnectDevice, {46, 44, 40, 40}, wholeCard},
                                             PictureBoxCase{State::Ready, {43, 22, 46, 46}, overTheName},
                                             PictureBoxCase{State::Confirm, {43, 22, 46, 46}, overTheName}),
                          [] (const auto& info) { return std::string (nameOf (info.param.state)); });

// --- Runs ----------------------------------------------------------------------------------------

TEST_F (FactoryResetDialog, ARestoreUpdatesThenResetsAndReadmitsAnExcludedUnit)
{
    dialog.start();
    ASSERT_EQ (dialog.state.get(), State::ConnectDevice);
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version165);
    const auto id = rig.idOf (tx);
    // The unit's id appears twice beside 7; after the run both of its entries are gone and only 7
    // stays.
    rig.session.excludedIds.set ({id, 7, id});
    rig.session.suspended.set (true); // as the main component does while the dialog is up
    ASSERT_EQ (dialog.state.get(), State::Ready);
    EXPECT_EQ (label ("version").getText(), juce::translate ("VERSION") + " 1.6.5");

    press ("reset");
    ASSERT_EQ (dialog.state.get(), State::Confirm);
    press ("confirm");
    // The target is fixed when confirmed and cleared again once the run is complete.
    EXPECT_EQ (dialog.getTargetId(), id);
    ASSERT_TRUE (rig.runUntil ([&] { return dialog.state.get() == State::Complete; }));

    EXPECT_EQ (statesSeen,
               (std::vector<State>{State::ConnectDevice,
                                   State::Ready,
                                   State::Confirm,
                                   State::UpdatingFirmware,
                                   State::Resetting,
                                   State::Complete}));
    // A unit at 1.6.5 is brought to 1.6.8 before the reset, matching UpdatingFirmware coming
    // before Resetting in the states seen.
    EXPECT_EQ (tx.getSettings().releaseNumber, version168);
    EXPECT_EQ (rig.session.excludedIds.get(), (std::vector<int>{7}));
    EXPECT_EQ (dialog.getTargetId(), -1);
    EXPECT_DOUBLE_EQ (dialog.getProgress(), 1.0);

    rig.session.suspended.set (false);
    // The excluded ids no longer hold the unit, so once the session resumes it takes the unit
    // back.
    EXPECT_TRUE (rig.session.getDeviceSlot (id).present.get()) << "the session takes the unit again";

    press ("done");
    EXPECT_EQ (closeRequests, 1);
}

namespace
{
/** How many different colours the picture's box on the card holds: a handful for a bare card. */
int coloursInThePictureBox (FactoryResetComponent& dialog)
{
    // This is the Ready and Confirm picture box from the PictureBox table; a bare card gives a
    // handful of colours, a drawn picture many more, hence the threshold of 10.
    const auto image = dialog.createComponentSnapshot ({43, 22, 46, 46});
    std::set<juce::uint32> colours;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());

    return (int) colours.size();
}
} // namespace

TEST_F (FactoryResetDialog, TheCompletePageKeepsTheUnitsPictureWhenTheAppearanceChanges)
{
    dialog.start();
    plug();
    rig.session.suspended.set (true); // as the main component does while the dialog is up
    ASSERT_EQ (dialog.state.get(), State::Ready);
    press ("reset");
    press ("confirm");
    ASSERT_TRUE (rig.runUntil ([&] { return dialog.state.get() == State::Complete; }));
    ASSERT_GT (coloursInThePictureBox (dialog), 10) << "the unit's picture on the Complete page";

    for (const auto dark : {true, false})
    {
        // Each flip is followed by a look-and-feel change so the dialog redraws for the new
        // appearance, and the unit's picture must survive both.
        darkAppearance = dark;
        dialog.sendLookAndFeelChange();
        EXPECT_GT (coloursInThePictureBox (dialog), 10) << (dark ? "in dark" : "back in light");
    }

    // Resumed as the main component does when the dialog goes away.
    rig.session.suspended.set (false);
}

TEST_F (FactoryResetDialog, AFailedUpdateEndsWithoutAReset)
{
    auto& tx = plug();
    SimulatedFirmware::Faults faults;
    // A final OTA status of 'F' makes the simulated update fail.
    faults.otaFinalStatus = 'F';
    SimulatedFirmware::setFaults (tx, faults);
    int resets = 0;
    rig.resetter.started.connect ([&] (Vel2FactoryResetter::State) { ++resets; });
    dialog.start();
    // A unit present at start() leads to UnplugAll, so it is unplugged and plugged again to bring
    // the dialog to Ready.
    rig.unplug (tx);
    tx.plug();
    rig.hid.rescan();
    ASSERT_EQ (dialog.state.get(), State::Ready);

    press ("reset");
    press ("confirm");
    ASSERT_TRUE (rig.runUntil ([&] { return dialog.state.get() == State::Failed; }));

    // No reset was started, since the failed update ends the run first.
    EXPECT_EQ (resets, 0);
    EXPECT_EQ (findChild<juce::TextEditor> (dialog, "message").getText(),
               juce::translate ("FACTORY_RESET_ERROR_MESSAGE"));
    EXPECT_EQ (dialog.getTargetId(), -1);
}

// A unit swapped for another while the dialog waits for the confirmation: what it shows follows
// the new unit, and the user is asked again before anything is written.
TEST_F (FactoryResetDialog, ASwappedUnitIsShownAndAskedAboutAgain)
{
    auto& tx = plug();
    dialog.start();
    rig.unplug (tx);
    tx.plug();
    rig.hid.rescan();
    press ("reset");
    ASSERT_EQ (dialog.state.get(), State::Confirm);
    ASSERT_EQ (label ("name").getText(), rig.hid.getDeviceInfo (rig.idOf (tx))->productName);

    // The old unit leaves and a receiver at 1.6.5 arrives before one rescan, so the count stays at
    // one and only the unit's identity changes.
    tx.unplug();
    auto& rx = rig.firmware.simulator.addUnit (
        []
        {
            auto settings = SimulatedUnit::receiver();
            settings.releaseNumber = version165;
            return settings;
        }());
    rig.hid.rescan();
    MessagePump::dispatchPending();

    EXPECT_EQ (dialog.state.get(), State::Ready);
    EXPECT_EQ (label ("name").getText(), rig.hid.getDeviceInfo (rig.idOf (rx))->productName);
    EXPECT_EQ (label ("version").getText(), juce::translate ("VERSION") + " 1.6.5");
    EXPECT_FALSE (shows (button ("confirm")));
    // An updater hidId of -1 means it was given no unit.
    EXPECT_EQ (rig.updater.hidId.get(), -1) << "nothing started";
}

TEST_F (FactoryResetDialog, CloseReturnsToTheFirstStateWithNoTarget)
{
    FactoryResetWindow window (rig.hid, rig.resetter, rig.updater, rig.session);
    auto& content = window.getContent();
    plug();
    window.show (nullptr);
    ASSERT_TRUE (window.shown.get());
    // A unit already plugged when the window shows leads to UnplugAll.
    ASSERT_EQ (content.state.get(), State::UnplugAll);

    window.closeButtonPressed(); // the window manager's close acts as cancel
    EXPECT_FALSE (window.shown.get());
    // Cancel leads to ConnectDevice, the page a fresh run starts from, and drops the target.
    EXPECT_EQ (content.state.get(), State::ConnectDevice);
    EXPECT_EQ (content.getTargetId(), -1);

    // While a job runs the window manager cannot close it.
    content.state.set (State::Resetting);
    window.show (nullptr);
    // Set again after show, because showing restarts the page and would otherwise replace
    // Resetting.
    content.state.set (State::Resetting);
    window.closeButtonPressed();
    EXPECT_TRUE (window.shown.get());
    // close() shuts the window even while the job state stands, unlike the close button.
    window.close();
}

// The firmware-update dialog's reset of a unit does not move this dialog, shown or not.
TEST_F (FactoryResetDialog, AResetStartedElsewhereLeavesItAlone)
{
    auto& tx = plug();
    dialog.start();
    rig.unplug (tx);
    tx.plug();
    rig.hid.rescan();
    ASSERT_EQ (dialog.state.get(), State::Ready);

    // The resetter is aimed at the unit directly, bypassing the dialog; its hidId dropping back to
    // -1 marks the end of that reset.
    rig.resetter.hidId.set (rig.idOf (tx));
    rig.resetter.start();
    ASSERT_TRUE (rig.runUntil ([&] { return rig.resetter.hidId.get() == -1; }));

    EXPECT_EQ (dialog.state.get(), State::Ready);
    EXPECT_DOUBLE_EQ (dialog.getProgress(), 0.0);
}

TEST_F (FactoryResetDialog, OpeningAlwaysRebuildsThePage)
{
    plug();
    // With a unit plugged, start() chooses UnplugAll, the state already set.
    dialog.state.set (State::UnplugAll);
    statesSeen.clear();

    dialog.start();
    dialog.start();

    // Each start() announces its state even when unchanged, so two starts record UnplugAll twice.
    EXPECT_EQ (statesSeen, (std::vector<State>{State::UnplugAll, State::UnplugAll}));
}

TEST_F (FactoryResetDialog, GuidePicturesAreGreyInLightAndWhiteInDark)
{
    const auto inkOf = [this] (State s)
    {
        auto picture = dialog.getStatePicture (s);
        // Drawn at scale 1 onto a cleared 73 by 183 image, so the sampled pixel carries the
        // picture's own colour with no background under it.
        juce::Image image (juce::Image::ARGB, 73, 183, true);
        juce::Graphics g (image);
        picture->draw (g, 1.0f);
        return image.getPixelAt (20, 8);
    };

    darkAppearance = false;
    // Grey 0xff9f9f9f in light and white in dark, the same for both guide pictures.
    EXPECT_EQ (inkOf (State::UnplugAll), juce::Colour (0xff9f9f9f));
    EXPECT_EQ (inkOf (State::ConnectDevice), juce::Colour (0xff9f9f9f));
    darkAppearance = true;
    EXPECT_EQ (inkOf (State::UnplugAll), juce::Colour (0xffffffff));
    EXPECT_EQ (inkOf (State::ConnectDevice), juce::Colour (0xffffffff));
}
