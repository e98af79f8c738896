/*
 * Tests of the messages overlay, which tells the user what to do next and shows a spinner while it
 * waits. The fixture builds a core of simulated units and an overlay over the core's session and
 * contents, with the selected and settings device ids kept in Properties of the test's own. A
 * parameterised truth table sets the units, the selection, the recordings count and the
 * transmitter slot's state, then checks the message key and the spinner. The other tests check the
 * layout, the spinner's text, following a unit id across an unplug and a replug, dropping every
 * connection on destruction, and construction while a transmitter is already selected.
 */
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fixtures/TestWavFile.h"
#include "support/simulator/SimulatedUnitsCore.h"
#include "ui/main/MessagesOverlay.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The overlay on the core of simulated units, with selection Properties of its own. */
class MessagesOverlayTest : public ::testing::Test
{
protected:
    // Builds the core from the given unit settings first and the overlay over it second, because
    // the overlay takes references into the core.
    void start (const std::vector<SimulatedUnit::Settings>& units)
    {
        simulated = std::make_unique<SimulatedUnitsCore> (units);
        makeOverlay();
    }

    // Can be called again on the same core to replace the overlay: the new one is made before the
    // old one is released.
    void makeOverlay()
    {
        overlay = std::make_unique<MessagesOverlay> (
            *getCore().session, *getCore().contents, selectedDeviceId, settingsDeviceId);
        overlay->setSize (584, 640);
    }

    // The overlay goes before the core, so its connections are dropped while the signals they are
    // attached to still exist.
    ~MessagesOverlayTest() override
    {
        overlay.reset();
        simulated.reset();
    }

    AppCore& getCore() { return simulated->getCore(); }
    DeviceSlot& slotOf (std::size_t unit) { return getCore().session->getDeviceSlot (simulated->idOf (unit)); }

    juce::String shown() const { return overlay->getMessage(); }

    // -1 means no device, as in MessageCase.
    Property<int> selectedDeviceId{-1}, settingsDeviceId{-1};
    TestWavFile::TemporaryFolder drive;
    std::unique_ptr<SimulatedUnitsCore> simulated;
    std::unique_ptr<MessagesOverlay> overlay;
};

// Units: a transmitter (0) and a receiver (1), unless the case has none.
struct MessageCase
{
    const char* name;
    bool withUnits;
    int selected, settings; // unit index, -1 for none
    int recordings;         // listed by the scanner
    // Runs after the selection is set; it gets the transmitter's slot, or the slot looked up for
    // no id when the case has no units.
    std::function<void (DeviceSlot& transmitter, AppCore&)> arrange;
    const char* message; // the key; empty: none
    bool spinner;

    // Lets gtest name each printed case by its name instead of dumping the struct's bytes.
    friend void PrintTo (const MessageCase& c, std::ostream* out) { *out << c.name; }
};

class OverlayMessages : public MessagesOverlayTest, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P (OverlayMessages, SayWhatToDoNext)
{
    const auto& c = GetParam();
    start (c.withUnits ? std::vector<SimulatedUnit::Settings>{SimulatedUnit::transmitter(), SimulatedUnit::receiver()}
                       : std::vector<SimulatedUnit::Settings>{});
    ASSERT_TRUE (simulated->listRecordings (drive.getChildFile ("drive"), c.recordings));
    selectedDeviceId.set (simulated->idOrNone (c.selected));
    settingsDeviceId.set (simulated->idOrNone (c.settings));
    // Only NoUnit has no units, and it arranges nothing, so the slot looked up for no id is never
    // changed.
    c.arrange (getCore().session->getDeviceSlot (simulated->idOrNone (c.withUnits ? 0 : -1)), getCore());

    EXPECT_EQ (shown(), juce::translate (c.message));
    EXPECT_EQ (overlay->isSpinnerShown(), c.spinner);
}

// The `loading` arrangement sets a drive path as well, so the overlay gets past waiting for a
// drive before it sees the loading flag.
const auto nothing = [] (DeviceSlot&, AppCore&) {};
const auto driveFound = [] (DeviceSlot& tx, AppCore&) { tx.drivePath.set ("/media/drive"); };
const auto storageFailed = [] (DeviceSlot& tx, AppCore&) { tx.massStorageState.set (MassStorageState::Error); };
const auto loading = [] (DeviceSlot& tx, AppCore& core)
{
    tx.drivePath.set ("/media/drive");
    core.contents->loading.set (true);
};

// With a transmitter selected and no drive, only the spinner shows (DriveAwaited). A storage error
// outranks loading. A settings id, or a chosen recording, leaves no message in every case here.
INSTANTIATE_TEST_SUITE_P (
    TruthTable,
    OverlayMessages,
    ::testing::Values (
        MessageCase{"NoUnit", false, -1, -1, 0, nothing, "", false},
        MessageCase{"UnitsButNoSelection", true, -1, -1, 0, nothing, "Select a device to get started", false},
        MessageCase{"ReceiverSelected", true, 1, -1, 0, nothing, "", false},
        MessageCase{"ReceiverSettingsOpen", true, 1, 1, 0, nothing, "", false},
        MessageCase{"SettingsWithoutSelection", true, -1, 1, 0, nothing, "", false},
        MessageCase{"DriveAwaited", true, 0, -1, 0, nothing, "", true},
        MessageCase{"StorageFailed", true, 0, -1, 0, storageFailed, "MOUNTING_MASS_STORAGE_ERROR", false},
        MessageCase{"Loading", true, 0, -1, 0, loading, "Loading Recordings...", true},
        MessageCase{"FailureBeforeLoading",
                    true,
                    0,
                    -1,
                    0,
                    [] (DeviceSlot& tx, AppCore& core)
                    {
                        // Loading starts first and the failure comes second, so the error replaces
                        // the loading text and hides the spinner that loading had shown.
                        loading (tx, core);
                        storageFailed (tx, core);
                    },
                    "MOUNTING_MASS_STORAGE_ERROR",
                    false},
        MessageCase{"NoRecordings", true, 0, -1, 0, driveFound, "No recordings available", false},
        MessageCase{"Recordings", true, 0, -1, 2, driveFound, "Click a recording to get started", false},
        MessageCase{"RecordingChosen",
                    true,
                    0,
                    -1,
                    2,
                    [] (DeviceSlot& tx, AppCore& core)
                    {
                        driveFound (tx, core);
                        // Choosing the first of the two listed recordings clears the prompt to
                        // click one.
                        core.contents->selectedIndex.set (0);
                    },
                    "",
                    false},
        MessageCase{"TransmitterSettingsOpen", true, 0, 0, 2, driveFound, "", false}),
    CaseName());

TEST_F (MessagesOverlayTest, LaysOutTheSpinnerBelowTheMiddle)
{
    // A selected transmitter without a drive path shows the spinner, as in DriveAwaited.
    start ({SimulatedUnit::transmitter()});
    selectedDeviceId.set (simulated->idOf (0));

    ASSERT_TRUE (overlay->isSpinnerShown());
    const auto* spinner = dynamic_cast<juce::ProgressBar*> (overlay->getChildComponent (0));
    ASSERT_NE (spinner, nullptr);
    // The spinner is 250 wide on the 584-wide overlay, so (584 - 250) / 2 = 167. Half of the 640
    // height is 320, plus 20 gives 340, just below the middle.
    EXPECT_EQ (spinner->getBounds(), juce::Rectangle<int> (167, 340, 250, 20));
    // Child 2 is the last child and so paints over the spinner and the text.
    EXPECT_EQ (overlay->getChildComponent (2)->getBounds(), overlay->getLocalBounds()); // the shade, on top
}

TEST_F (MessagesOverlayTest, TheSpinnerShowsNoTextEvenBeforeItsFirstTick)
{
    // The spinner's value is always -1 (indeterminate); until its timer first looks at the value
    // it holds 0, which a percentage would show as "0%".
    struct TextProbe : juce::LookAndFeel_V4
    {
        void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int, int, double, const juce::String& text) override
        {
            texts.push_back (text.toStdString());
        }

        std::vector<std::string> texts;
    } probe;

    start ({SimulatedUnit::transmitter()});
    selectedDeviceId.set (simulated->idOf (0));
    auto* spinner = dynamic_cast<juce::ProgressBar*> (overlay->getChildComponent (0));
    ASSERT_NE (spinner, nullptr);
    ASSERT_TRUE (overlay->isSpinnerShown());

    // The probe is only set for the snapshot and then removed, since it is a local that ends with
    // the test while the spinner lives on in the fixture.
    spinner->setLookAndFeel (&probe);
    // The snapshot paints the spinner once, right away, before its timer has had a chance to run.
    spinner->createComponentSnapshot (spinner->getLocalBounds());
    spinner->setLookAndFeel (nullptr);

    EXPECT_EQ (probe.texts, std::vector<std::string>{""}); // drawn once, without a text
}

// The overlay follows the selected unit, not the slot it once had: the slot of a unit that left
// may hold another unit, which must not move the overlay; the unit coming back is followed again.
TEST_F (MessagesOverlayTest, FollowsTheSelectedUnitNotTheSlotItLeft)
{
    // Distinct serials tell the two transmitters apart once the second one takes the first one's
    // slot.
    start ({SimulatedUnit::transmitter ("AAAA0001"), SimulatedUnit::receiver()});
    const auto first = simulated->idOf (0);
    selectedDeviceId.set (first);
    slotOf (0).drivePath.set ("/media/first");
    ASSERT_EQ (shown(), juce::translate ("No recordings available"));
    // The slot's address is kept so the test can show that the next unit reuses this very slot.
    auto& firstSlot = slotOf (0);

    simulated->unplug (0);
    EXPECT_EQ (shown(), "");
    EXPECT_FALSE (overlay->isSpinnerShown());

    // Another transmitter takes the slot that the first one left.
    simulated->plugIn (SimulatedUnit::transmitter ("BBBB0002"));
    // Unit 2, the third unit plugged in, lands in the slot the first one left.
    ASSERT_EQ (&slotOf (2), &firstSlot);
    slotOf (2).drivePath.set ("/media/second");
    slotOf (2).massStorageState.set (MassStorageState::Error);
    // The overlay still waits for the id `first`, so neither the new drive path nor the error in
    // that slot reaches it.
    EXPECT_EQ (shown(), "");

    // The first one comes back into another slot and is followed there.
    simulated->units[0]->plug();
    // The rescan lets the HID list see the replugged unit, and the session gives it a different
    // slot.
    getCore().hidDevices->rescan();
    ASSERT_EQ (getCore().session->getDeviceSlot (first).hidId, first);
    // The spinner comes back because the new slot has no drive path yet.
    EXPECT_TRUE (overlay->isSpinnerShown());
    getCore().session->getDeviceSlot (first).drivePath.set ("/media/first");
    EXPECT_EQ (shown(), juce::translate ("No recordings available"));
}

TEST_F (MessagesOverlayTest, NothingReachesTheOverlayAfterItIsGone)
{
    start ({SimulatedUnit::transmitter()});
    selectedDeviceId.set (simulated->idOf (0));
    auto& slot = slotOf (0);
    // Counts the callbacks on each of the four signals the overlay listens to, so the test can
    // show each one loses exactly one when the overlay goes.
    const auto before = std::vector<int>{slot.drivePath.changed.getNumCallbacks(),
                                         slot.massStorageState.changed.getNumCallbacks(),
                                         getCore().session->devicesChanged.getNumCallbacks(),
                                         selectedDeviceId.changing.getNumCallbacks()};
    overlay.reset();

    const auto after = std::vector<int>{slot.drivePath.changed.getNumCallbacks(),
                                        slot.massStorageState.changed.getNumCallbacks(),
                                        getCore().session->devicesChanged.getNumCallbacks(),
                                        selectedDeviceId.changing.getNumCallbacks()};
    EXPECT_EQ (after, (std::vector<int>{before[0] - 1, before[1] - 1, before[2] - 1, before[3] - 1}));

    // Under the address sanitizer these would reach freed memory if a connection had stayed.
    slot.drivePath.set ("/media/drive");
    selectedDeviceId.set (-1);
    simulated->unplug (0);
}

TEST_F (MessagesOverlayTest, MadeWhileATransmitterIsSelectedFollowsIt)
{
    start ({SimulatedUnit::transmitter(), SimulatedUnit::receiver()});
    selectedDeviceId.set (simulated->idOf (0));
    // The drive path is set before the overlay exists, so the new overlay has to read the current
    // state when it is made rather than wait for a change.
    slotOf (0).drivePath.set ("/media/drive");

    makeOverlay();

    EXPECT_EQ (shown(), juce::translate ("No recordings available"));
    slotOf (0).massStorageState.set (MassStorageState::Error);
    // Later changes in the selected slot are followed as well.
    EXPECT_EQ (shown(), juce::translate ("MOUNTING_MASS_STORAGE_ERROR"));
}
} // namespace
