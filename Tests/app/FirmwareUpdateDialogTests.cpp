/*
 * Checks the firmware update dialog against simulated units: which jobs a refresh builds from each
 * unit's release number, the texts, buttons and pictures it shows for one unit or several, the
 * progress bar across an update and a following reset, and the session's suspension around a run.
 * The FirmwareDialog fixture owns a MaintenanceRig and a dialog wired to the rig's hid, resetter,
 * updater and session, and counts the dialog's close requests. Most tests follow one order: plug
 * units, call refresh, press a button, then step the rig until getJobIndex returns -1, meaning no
 * job is running. Window tests wrap the same content in a FirmwareUpdateWindow, and the last test
 * drives a session and a poller on a manual clock.
 */
#include "UiResources.h"
#include "app/Palette.h"
#include "device/KnownDevice.h"
#include "support/AppearanceGuard.h"
#include "support/FindChild.h"
#include "support/MaintenanceDialogLayout.h"
#include "support/MessagePump.h"
#include "support/PictureInk.h"
#include "support/PostedCalls.h"
#include "support/simulator/BusyPoller.h"
#include "support/simulator/MaintenanceRig.h"
#include "support/simulator/SimulatedFirmware.h"
#include "support/simulator/SimulatedHidRig.h"
#include "support/simulator/SimulatedStorageFormat.h"
#include "ui/dialogs/FirmwareUpdateComponent.h"
#include "ui/dialogs/FirmwareUpdateWindow.h"
#include "ui/widgets/EmbeddedDrawable.h"

#include <gtest/gtest.h>

using Job = FirmwareUpdateComponent::Job;

namespace
{
// Release numbers as the units report them; the version label shows 0x0150 as "1.5.0" and 0x0168
// as "1.6.8", and 0x0168 is what a finished update leaves on a unit.
constexpr juce::uint16 version150 = 0x0150, version100 = 0x0100, version168 = 0x0168;

// Expectations go through the same translation the dialog uses, so they hold whatever language
// table is loaded rather than comparing raw keys.
juce::String tr (const char* key)
{
    return juce::translate (key);
}

class FirmwareDialog : public ::testing::Test
{
protected:
    FirmwareDialog()
    {
        // Connected in the constructor so every close request is counted from the start; tests can
        // then assert none (0) or exactly one.
        dialog.closeRequested.connect ([this] (bool) { ++closeRequests; });
    }

    // The widget helpers look children up by their component IDs, so renaming an ID in the dialog
    // breaks these lookups.
    juce::TextButton& button (const char* id) { return findChild<juce::TextButton> (dialog, id); }
    juce::Label& label (const char* id) { return findChild<juce::Label> (dialog, id); }
    // Visibility is judged within the dialog through isShownWithin, not by the widget's own flag
    // alone.
    bool shows (juce::Component& widget) { return isShownWithin (dialog, widget); }
    juce::String messageText() { return findChild<juce::TextEditor> (dialog, "message").getText(); }
    bool onProgressPage() { return shows (findChild<juce::Component> (dialog, "progressPage")); }

    // An ASSERT in a helper only returns from the helper, so the test goes on after a failed
    // click; the ID is streamed to name the button in the failure.
    void press (const char* id) { ASSERT_TRUE (click (button (id))) << id; }

    juce::Colour pixelAt (int x, int y)
    {
        // A new snapshot at scale 1 for each query, so coordinates are dialog-local pixels and
        // reflect the latest refresh.
        return dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    }

    // Members are built in declaration order, so the rig exists before the dialog takes references
    // to its parts, and the dialog is destroyed first.
    AppearanceGuard appearance;
    MaintenanceRig rig;
    FirmwareUpdateComponent dialog{rig.hid, rig.resetter, rig.updater, rig.session};
    int closeRequests = 0;
};
} // namespace

TEST_F (FirmwareDialog, OneTransmitterAt150MustBeUpdated)
{
    // A unit at 1.5.0 gets a single job, {id, 0}; compare the unit at 1.0.0 further down, which
    // gets {id, 0} and {id, 1}.
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version150);

    dialog.refresh();

    EXPECT_EQ (dialog.getJobs(), (std::vector<Job>{{rig.idOf (tx), 0}}));
    EXPECT_EQ (label ("title").getText(), tr ("FW_UPDATE_REQUIRED"));
    EXPECT_EQ (messageText(), tr ("FW_UPDATE_REQUIRED_MESSAGE"));
    EXPECT_TRUE (shows (button ("dontUse")));
    EXPECT_FALSE (shows (button ("later")));
    EXPECT_FALSE (shows (button ("done")));
    EXPECT_TRUE (shows (button ("update")));
    EXPECT_EQ (button ("update").getButtonText(), tr ("UPDATE"));
    EXPECT_TRUE (shows (label ("name")));
    EXPECT_EQ (label ("name").getText(), rig.hid.getDeviceInfo (rig.idOf (tx))->productName);
    EXPECT_EQ (label ("version").getText(), tr ("VERSION") + " 1.5.0");
    EXPECT_EQ (closeRequests, 0);

    // The card is drawn for a single unit; the transmitter picture sits on it.
    EXPECT_EQ (pixelAt (17, 100), getColour (7));
    // Within the fixture, getColour (7) is the card's fill and getColour (34) the background
    // around it, as the several-units test below confirms.
    EXPECT_NE (pixelAt (15, 60), getColour (34)) << "the card's outline";
    EXPECT_NE (pixelAt (43 + 23, 22 + 40), getColour (7)) << "the picture";
}

TEST_F (FirmwareDialog, TwoUnitsShareTheGroupPictureWithoutCardOrNames)
{
    rig.plug (SimulatedUnit::transmitter(), version150);
    rig.plug (SimulatedUnit::receiver(), version150);

    dialog.refresh();

    // Two units make the dialog multiple: plural keys, "UPDATE_ALL", and neither name nor version
    // label.
    EXPECT_TRUE (dialog.isMultiple());
    EXPECT_EQ (label ("title").getText(), tr ("FW_UPDATES_REQUIRED"));
    EXPECT_EQ (messageText(), tr ("FW_UPDATES_REQUIRED_MESSAGE"));
    EXPECT_EQ (button ("update").getButtonText(), tr ("UPDATE_ALL"));
    EXPECT_FALSE (shows (label ("name")));
    EXPECT_FALSE (shows (label ("version")));
    EXPECT_EQ (pixelAt (17, 100), getColour (34)) << "no card for several units";
    EXPECT_NE (pixelAt (39 + 27, 26 + 27), getColour (34)) << "the group picture";
}

TEST_F (FirmwareDialog, EveryWidgetOfBothPagesHasItsRectangle)
{
    rig.plug (SimulatedUnit::transmitter(), version150);
    dialog.refresh();
    // The left buttons share one rectangle; the tests here only ever show one of them at a time.
    expectMaintenanceDialogLayout (dialog,
                                   {{"dontUse", {138, 91, 84, 21}},
                                    {"later", {138, 91, 84, 21}},
                                    {"done", {138, 91, 84, 21}},
                                    {"update", {228, 91, 84, 21}}});
    // The update button must still fit its text at a width of 84, since its text changes between
    // "UPDATE" and "UPDATE_ALL".
    expectRightButtonFitsItsText (dialog, button ("update"), 84);
}

TEST_F (FirmwareDialog, ThePictureFillsItsBoxOnTheCardForOneUnitAndWithoutForSeveral)
{
    // The dialog's ink where the picture should be is exactly the picture's, fitted into its box.
    const auto expectPicture = [this] (const juce::Drawable& picture,
                                       juce::Rectangle<float> box,
                                       juce::Colour background,
                                       juce::Rectangle<int> searched)
    {
        // The expected ink comes from rendering the picture alone into the box over the given
        // background; an empty set is rejected, because two empty sets would compare equal and
        // pass.
        const auto expected = findPictureInk (picture, box, background, searched);
        ASSERT_FALSE (expected.isEmpty());
        const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f);
        // The snapshot's ink in the same searched area must match pixel for pixel, so both
        // position and scaling of the picture are checked.
        EXPECT_EQ (findInk (image, searched, background), expected);
    };

    // For one unit, the unit's picture fitted into (43, 22, 46, 46) on the card, above the name.
    rig.plug (SimulatedUnit::transmitter(), version150);
    dialog.refresh();
    const auto unit = MaintenanceDialogComponent::createUnitPicture (transmitterProductId);
    ASSERT_NE (unit, nullptr);
    expectPicture (*unit, {43.0f, 22.0f, 46.0f, 46.0f}, getColour (7), {17, 15, 98, 56});

    // For several, the group picture in (39, 26, 54, 54) on the background, left of the texts.
    rig.plug (SimulatedUnit::receiver(), version150);
    dialog.refresh();
    ASSERT_TRUE (dialog.isMultiple());
    const auto group = loadDrawable (UiResources::units_group_svg, UiResources::units_group_svgSize);
    ASSERT_NE (group, nullptr);
    expectPicture (*group, {39.0f, 26.0f, 54.0f, 54.0f}, getColour (34), {0, 0, 133, 139});
}

TEST (FirmwareDialogTexts, TitleByUpdatesAndMessageByUnits)
{
    struct Case
    {
        bool required;
        int updates;
        bool multiple;
        const char* title;
        const char* message;
    };

    // The last case pins that zero updates still selects the singular texts when required is set.
    for (const auto& c : {Case{true, 1, false, "FW_UPDATE_REQUIRED", "FW_UPDATE_REQUIRED_MESSAGE"},
                          Case{false, 1, false, "FW_UPDATE_AVAILABLE", "FW_UPDATE_AVAILABLE_MESSAGE"},
                          Case{true, 2, true, "FW_UPDATES_REQUIRED", "FW_UPDATES_REQUIRED_MESSAGE"},
                          Case{false, 3, true, "FW_UPDATES_AVAILABLE", "FW_UPDATES_AVAILABLE_MESSAGE"},
                          Case{true, 0, false, "FW_UPDATE_REQUIRED", "FW_UPDATE_REQUIRED_MESSAGE"}})
    {
        // getListTexts is static, so the choice of keys is tested without a rig or any units.
        const auto texts = FirmwareUpdateComponent::getListTexts (c.required, c.updates, c.multiple);
        EXPECT_STREQ (texts.title, c.title) << c.title;
        EXPECT_STREQ (texts.message, c.message) << c.message;
    }
}

TEST_F (FirmwareDialog, AUnitAt100IsUpdatedThenResetWithTheSessionSuspended)
{
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version100);
    const auto id = rig.idOf (tx);
    dialog.refresh();
    // One unit at 1.0.0 yields two jobs for the same id, which the run carries out as the update
    // then the reset.
    ASSERT_EQ (dialog.getJobs(), (std::vector<Job>{{id, 0}, {id, 1}}));
    EXPECT_EQ (label ("title").getText(), tr ("FW_UPDATE_REQUIRED")) << "one unit: the singular texts";

    // The bar keeps each distinct progress value seen while a job runs, so its shape can be
    // checked after the run.
    std::vector<double> bar;
    bool suspendedThroughout = true, progressPageThroughout = true;
    press ("update");
    ASSERT_TRUE (rig.runUntil ([&] { return dialog.getJobIndex() == -1; },
                               [&]
                               {
                                   // Once the jobs are over, the final state is checked
                                   // separately, not folded into the during-run flags.
                                   if (dialog.getJobIndex() == -1)
                                       return;
                                   if (bar.empty() || bar.back() != dialog.getProgress())
                                       bar.push_back (dialog.getProgress());
                                   suspendedThroughout = suspendedThroughout && rig.session.suspended.get();
                                   progressPageThroughout = progressPageThroughout && onProgressPage();
                               }));

    EXPECT_TRUE (suspendedThroughout);
    EXPECT_TRUE (progressPageThroughout);
    EXPECT_FALSE (rig.session.suspended.get()) << "resumed at the end";
    ASSERT_FALSE (bar.empty());
    // Sorted means the bar never moves back across the job switch; the two any_of checks require
    // values in both halves, one per job.
    EXPECT_TRUE (std::is_sorted (bar.begin(), bar.end()));
    EXPECT_TRUE (std::any_of (bar.begin(), bar.end(), [] (double x) { return x > 0.0 && x < 0.5; }));
    EXPECT_TRUE (std::any_of (bar.begin(), bar.end(), [] (double x) { return x >= 0.5 && x < 1.0; }));
    EXPECT_DOUBLE_EQ (dialog.getProgress(), 1.0);

    EXPECT_EQ (tx.getSettings().releaseNumber, version168);
    EXPECT_EQ (label ("title").getText(), tr ("FW_UPDATE_COMPLETE"));
    EXPECT_EQ (messageText(), tr ("FW_UPDATE_COMPLETE_MESSAGE"));
    EXPECT_EQ (label ("version").getText(), tr ("VERSION") + " 1.6.8");
    EXPECT_TRUE (shows (button ("done")));
    EXPECT_FALSE (shows (button ("update")));
    EXPECT_FALSE (onProgressPage());
    // The unit only gets a present slot once the session resumes after the last job.
    EXPECT_TRUE (rig.session.getDeviceSlot (id).present.get()) << "taken into use once resumed";

    press ("done");
    EXPECT_EQ (closeRequests, 1);
}

TEST_F (FirmwareDialog, TheBarOfAUnitAt100HandsOverFromTheUpdateToTheResetAtExactlyHalf)
{
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version100);
    dialog.refresh();
    ASSERT_EQ (dialog.getJobs().size(), 2u);

    // What the bar shows as each job reports, read after the dialog has heard the same report.
    std::vector<double> duringUpdate, duringReset;
    double atUpdateEnd = -1.0, atResetStart = -1.0;
    const auto bar = [this] { return dialog.getProgress(); };
    // Each reading is taken after the dialog has handled the same signal, so it shows what that
    // report did to the bar.
    rig.updater.progress.changed.connect ([&] (double) { duringUpdate.push_back (bar()); });
    rig.updater.finished.connect ([&] (auto) { atUpdateEnd = bar(); });
    rig.resetter.started.connect ([&] (auto) { atResetStart = bar(); });
    rig.resetter.progress.changed.connect ([&] (double) { duringReset.push_back (bar()); });

    press ("update");
    ASSERT_TRUE (rig.runUntil ([&] { return dialog.getJobIndex() == -1; }));
    ASSERT_EQ (tx.getSettings().releaseNumber, version168);

    ASSERT_FALSE (duringUpdate.empty());
    ASSERT_FALSE (duringReset.empty());
    // Exact comparisons: the update must stop at 0.5 and the reset start there, with no gap or
    // overlap at the handover.
    EXPECT_EQ (*std::max_element (duringUpdate.begin(), duringUpdate.end()), 0.5) << "the update fills the first half";
    EXPECT_EQ (atUpdateEnd, 0.5);
    EXPECT_EQ (atResetStart, 0.5);
    EXPECT_GE (*std::min_element (duringReset.begin(), duringReset.end()), 0.5) << "the reset fills the second half";
    EXPECT_EQ (duringReset.back(), 1.0);
}

TEST_F (FirmwareDialog, AFailingResetAfterTheUpdateResumesTheSessionWhichTakesANewUnit)
{
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version100);
    // The unit takes its update but refuses the reset's first command.
    tx.setHandler (9,
                   Vel2::Param::name,
                   [] (SimulatedUnit& unit, const SimulatedRequest&) {
                       unit.queueReply (9, {Vel2::Param::name, 'N'});
                   });
    dialog.refresh();
    ASSERT_EQ (dialog.getJobs().size(), 2u);
    int resetsFailed = 0;
    // Only Failed end states are counted, so the expected 1 proves the reset ran once and failed.
    rig.resetter.finished.connect ([&] (Vel2FactoryResetter::State s)
                                   { resetsFailed += s == Vel2FactoryResetter::State::Failed ? 1 : 0; });

    press ("update");
    ASSERT_TRUE (rig.runUntil ([&] { return dialog.getJobIndex() == -1; }));

    EXPECT_EQ (resetsFailed, 1);
    EXPECT_EQ (tx.getSettings().releaseNumber, version168);
    EXPECT_EQ (label ("title").getText(), tr ("FW_UPDATE_FAILED"));
    EXPECT_FALSE (rig.session.suspended.get());

    // Plugged after the failure: the session must have resumed, or the new unit would get no
    // present slot.
    auto& rx = rig.plug (SimulatedUnit::receiver(), version168);
    EXPECT_TRUE (rig.session.getDeviceSlot (rig.idOf (rx)).present.get()) << "a unit plugged in afterwards is taken";
}

TEST_F (FirmwareDialog, AFailingFirstJobOfThreeAbandonsTheRest)
{
    auto& first = rig.plug (SimulatedUnit::transmitter ("11111111"), version150);
    auto& second = rig.plug (SimulatedUnit::transmitter ("22222222"), version150);
    auto& third = rig.plug (SimulatedUnit::receiver ("33333333"), version150);
    SimulatedFirmware::Faults faults;
    faults.otaFinalStatus = 'F';
    // Jobs run in ascending id order (asserted below), so the fault goes on the unit with the
    // smallest id, whose job runs first.
    const auto firstId = juce::jmin (rig.idOf (first), rig.idOf (second), rig.idOf (third));
    for (auto* unit : {&first, &second, &third})
        if (rig.idOf (*unit) == firstId)
            SimulatedFirmware::setFaults (*unit, faults);

    dialog.refresh();
    ASSERT_EQ (dialog.getJobs().size(), 3u);
    ASSERT_EQ (dialog.getJobs().front().deviceId, firstId);
    int started = 0;
    rig.updater.started.connect ([&] (VEL2FirmwareUpdater::State) { ++started; });

    press ("update");
    ASSERT_TRUE (rig.runUntil ([&] { return dialog.getJobIndex() == -1; }));

    // A failed first job stops the run; the updater is started once, never for the remaining two.
    EXPECT_EQ (started, 1) << "the other two are never started";
    EXPECT_EQ (label ("title").getText(), tr ("FW_UPDATE_FAILED"));
    EXPECT_EQ (messageText(), juce::String());
    EXPECT_TRUE (shows (button ("done")));
    // Every unit except the faulted one keeps 1.5.0.
    for (auto* unit : {&first, &second, &third})
        EXPECT_TRUE (rig.idOf (*unit) == firstId || unit->getSettings().releaseNumber == version150);
}

TEST_F (FirmwareDialog, DontUseExcludesEveryJobsUnitAndCloses)
{
    // A pre-existing entry shows that excluding appends to the session's list instead of replacing
    // it.
    rig.session.excludedIds.set ({42});
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version100);
    dialog.refresh();

    press ("dontUse");

    const auto id = rig.idOf (tx);
    // The id appears twice because the unit has two jobs and each job's unit is appended;
    // duplicates are kept.
    EXPECT_EQ (rig.session.excludedIds.get(), (std::vector<int>{42, id, id}));
    EXPECT_EQ (closeRequests, 1);
}

TEST_F (FirmwareDialog, JobsOfTheFactoryResetDialogChangeNothingHere)
{
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version150);
    dialog.refresh();
    const auto jobsBefore = dialog.getJobs();

    // Another dialog runs the updater: neither its start nor its end nor its progress reaches this one.
    rig.updater.hidId.set (rig.idOf (tx));
    rig.updater.start();
    ASSERT_TRUE (rig.runUntil ([&] { return rig.updater.hidId.get() == -1; }));

    EXPECT_EQ (dialog.getJobIndex(), -1);
    EXPECT_FALSE (onProgressPage());
    EXPECT_EQ (label ("title").getText(), tr ("FW_UPDATE_REQUIRED"));
    EXPECT_EQ (dialog.getJobs(), jobsBefore);
    // Progress stays at 0.0 because the updater's progress reports are ignored while the dialog
    // runs no job of its own.
    EXPECT_DOUBLE_EQ (dialog.getProgress(), 0.0);
    EXPECT_TRUE (shows (button ("update")));
}

TEST_F (FirmwareDialog, AUnitBeingFormattedIsNeitherAskedNorListedAndItsFormatWorks)
{
    auto& healthy = rig.plug (SimulatedUnit::transmitter ("11111111"), version168);
    std::optional<Vel2DiskFormatter::State> formatted;
    rig.formatter.finished.connect ([&] (Vel2DiskFormatter::State s) { formatted = s; });
    // The formatter runs on the healthy unit before the dialog refreshes, so the refresh sees a
    // unit that is busy formatting.
    rig.formatter.hidId.set (rig.idOf (healthy));
    rig.formatter.start(); // "delete all recordings"

    // An old unit plugged in meanwhile opens the dialog.
    auto& old = rig.plug (SimulatedUnit::receiver ("22222222"), version150);
    // Cleared before the refresh so only reports written by the refresh itself are counted.
    healthy.clearWrittenReports();
    dialog.refresh();

    // The busy unit is not listed even though the dialog can see it; only the old receiver gets a
    // job.
    EXPECT_EQ (dialog.getJobs(), (std::vector<Job>{{rig.idOf (old), 0}}));
    EXPECT_TRUE (healthy.getWrittenReports().empty()) << "a query to it could take the format's acknowledgement";

    // The formatter is stepped by hand through its TimeSliceClient interface, one slice per
    // runUntil check.
    auto& formatterSteps = static_cast<juce::TimeSliceClient&> (rig.formatter);
    ASSERT_TRUE (rig.runUntil (
        [&]
        {
            formatterSteps.useTimeSlice();
            return formatted.has_value();
        }));
    EXPECT_EQ (formatted, Vel2DiskFormatter::State::Done);
    // One format took place, so the refresh neither broke nor repeated it.
    EXPECT_EQ (SimulatedStorageFormat::getNumFormats (healthy), 1);
}

TEST_F (FirmwareDialog, AUnitLeavingRebuildsTheListOnlyWhileShown)
{
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version150);
    auto& rx = rig.plug (SimulatedUnit::receiver(), version150);
    dialog.refresh();
    ASSERT_EQ (dialog.getJobs().size(), 2u);

    rig.unplug (rx);
    // While not listening, a departure leaves the job list as it was.
    EXPECT_EQ (dialog.getJobs().size(), 2u) << "hidden: no unit is asked anything";

    dialog.setListening (true);
    rig.unplug (tx);
    // Once listening, the last unit leaving empties the list, and an empty list asks to close.
    EXPECT_TRUE (dialog.getJobs().empty());
    EXPECT_EQ (closeRequests, 1) << "nothing left to do closes the dialog";
}

TEST_F (FirmwareDialog, AWindowManagerCloseActsAsLaterButNotWhileAJobRuns)
{
    FirmwareUpdateWindow window (rig.hid, rig.resetter, rig.updater, rig.session);
    auto& tx = rig.plug (SimulatedUnit::transmitter(), version150);
    window.show (nullptr);
    ASSERT_TRUE (window.shown.get());
    ASSERT_TRUE (window.isOnDesktop());

    // With no job running, the window manager's close hides the window, as "later" would.
    window.closeButtonPressed();
    EXPECT_FALSE (window.shown.get());
    EXPECT_FALSE (window.isOnDesktop());

    window.show (nullptr);
    ASSERT_TRUE (click (findChild<juce::TextButton> (window.getContent(), "update")));
    ASSERT_NE (window.getContent().getJobIndex(), -1);
    // While a job runs the close is ignored and the window stays shown until the run ends.
    window.closeButtonPressed();
    EXPECT_TRUE (window.shown.get()) << "an update under way keeps its window";
    ASSERT_TRUE (rig.runUntil ([&] { return window.getContent().getJobIndex() == -1; }));
    window.closeButtonPressed();
    EXPECT_FALSE (window.shown.get());
    EXPECT_EQ (tx.getSettings().releaseNumber, version168);
}

TEST_F (FirmwareDialog, OpeningWithNothingToDoLeavesTheWindowDown)
{
    FirmwareUpdateWindow window (rig.hid, rig.resetter, rig.updater, rig.session);
    rig.plug (SimulatedUnit::transmitter(), version168);

    // A refresh inside show finds nothing to do, so the window is never put on the desktop.
    window.show (nullptr);

    EXPECT_FALSE (window.shown.get());
    EXPECT_FALSE (window.isOnDesktop());
}

// The refresh asks a unit in use while its own device object polls it: the session holds the
// unit's requests meanwhile, so no poll takes a reply and a healthy unit never shows as broken.
TEST (FirmwareDialogRefresh, APollCannotMakeAHealthyUnitLookBroken)
{
    // The session and the jobs on a manual clock, as the session's own test of its firmware check.
    SimulatedHidRig hidRig;
    // The formatter and resetter get a background thread, but everything is timed by the rig's
    // manual clock.
    juce::TimeSliceThread background{"Refresh test background"};
    VEL2FirmwareUpdater::Options options;
    options.unitsAreSimulated = true;
    VEL2FirmwareUpdater updater (hidRig.devices, options);
    Vel2DiskFormatter formatter (hidRig.devices, background, hidRig.clock);
    Vel2FactoryResetter resetter (hidRig.devices, background, hidRig.clock);
    FakeVolumeFinder volumes (hidRig.clock);
    ZelkCorvaneSession session (hidRig.devices, updater, formatter, volumes, hidRig.clock);
    auto& tx = hidRig.addUnit (SimulatedUnit::transmitter());
    // Posted calls carry the unit's arrival to the session; without delivering them the slot would
    // not yet be present.
    deliverPostedCalls();
    auto& slot = session.getDeviceSlot (SimulatedHidRig::idOf (tx));
    ASSERT_TRUE (slot.present.get());
    FirmwareUpdateComponent dialog (hidRig.devices, resetter, updater, session);

    int refreshes = 0, withJobs = 0;
    {
        // Scoped so the poller stops before the posted calls below are delivered and the counts
        // are read.
        BusyPoller poller (*slot.device, tx);
        BusyPoller::repeatFor300ms (
            [&]
            {
                // Each refresh queries the unit while the poller is busy with it; any reply taken
                // by the wrong side would make the unit look in need of a job.
                dialog.refresh();
                ++refreshes;
                withJobs += dialog.getJobs().empty() ? 0 : 1;
            });
    }

    deliverPostedCalls();
    // More than one refresh ensures the refreshes were interleaved with polling, not a single
    // pass.
    EXPECT_GT (refreshes, 1);
    // The unit needs no job, so any refresh that listed one would mean a poll had taken a reply
    // meant for the refresh.
    EXPECT_EQ (withJobs, 0);
}
