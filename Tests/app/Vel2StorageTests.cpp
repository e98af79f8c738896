/*
 * Tests the Vel2 storage panel against a simulated transmitter (unit 0) and receiver (unit 1). The
 * fixture builds the simulated core and stops each unit's timer. It then creates the panel with a
 * space callback that records the drive asked about and answers with the space the test chose.
 * Tests detach the transmitter from the session and set its slot values by hand. They then check
 * the status text, progress, busy flag, which controls are enabled and what the panel writes to
 * the unit. The delete tests open the confirmation alert, answer it in each way, and watch which
 * unit ids the disk formatter is started for.
 */
#include "device/Vel2Tx.h"
#include "device/ZelkCorvaneSession.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedUnitsCore.h"
#include "ui/settings/Vel2Storage.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Storage = Vel2Settings::Vel2Storage;

/** The storage panel on a simulated transmitter (unit 0) and receiver (unit 1), with drive space set by the test. */
class Vel2StorageTest : public ::testing::Test
{
protected:
    Vel2StorageTest()
        : simulated (std::make_unique<SimulatedUnitsCore> (
              std::vector<SimulatedUnit::Settings>{SimulatedUnit::transmitter(), SimulatedUnit::receiver()}))
    {
        // The units keep the values the test gives them: no poll brings older ones back.
        for (size_t unit = 0; unit < 2; ++unit)
            getCore().session->getDeviceSlot (simulated->idOf (unit)).device->stopTimer();

        // Pending messages from building and stopping the simulated units are handled before the
        // panel exists, so the panel starts from the units' settled values.
        MessagePump::runFor (20);
        // The callback records the drive in askedDrive and answers with space, so a test must set
        // space before the panel first asks for that drive.
        storage = std::make_unique<Storage> (*getCore().session,
                                             *getCore().diskFormatter,
                                             [this] (const juce::File& drive)
                                             {
                                                 askedDrive = drive;
                                                 return space;
                                             });
        // The panel and its parent window get the same size, so the panel fills the window.
        storage->setSize (584, 137);
        window.addAndMakeVisible (*storage);
        window.setSize (584, 137);
    }

    ~Vel2StorageTest() override
    {
        // A format started by a delete test must return to Idle before teardown, since the
        // formatter belongs to the simulated core.
        MessagePump::runUntil ([this]
                               { return getCore().diskFormatter->getState() == Vel2DiskFormatter::State::Idle; });
        // The panel goes first because it holds references to the session and formatter owned by
        // the simulated core; resetting simulated first would leave it pointing at freed objects.
        storage.reset();
        simulated.reset();
    }

    AppCore& getCore() { return simulated->getCore(); }
    int transmitterId() const { return simulated->idOf (0); }
    DeviceSlot& transmitter() { return getCore().session->getDeviceSlot (transmitterId()); }

    /**
        The storage state and drive as the test sets them: the session stops acting on the
        transmitter's storage requests (it sets Error when the unit does not answer in time). The
        unit counts as back, as once its drive is found; a test sends it away itself.
    */
    void setStorageByHand()
    {
        // Once detached, the session no longer acts on the transmitter's storage requests, so it
        // cannot overwrite the state with Error while the test sets values.
        getCore().session->detachDevice (transmitterId());
        transmitter().away.set (false);
    }

    /** The transmitter leaves for good: the session stops waiting for it and frees its slot. */
    void unplugTransmitter()
    {
        simulated->unplug (0);
        // Resync makes the session notice the unplugged unit right away instead of waiting for it.
        getCore().session->resync (transmitterId());
    }

    /** The transmitter's drive as the session reports it once found. */
    void driveFound()
    {
        setStorageByHand();
        // The state is set before the path, so the panel passes through the Mounted-without-path
        // state before it sees the drive.
        transmitter().massStorageState.set (MassStorageState::Mounted);
        transmitter().drivePath.set ("/media/user/VELTRA");
    }

    // Free and total bytes that the space callback returns; it stays default-constructed when a
    // test sets nothing.
    Storage::Space space;
    // Empty until the panel asks for the space of a drive; the status test compares it with the
    // drive path.
    std::optional<juce::File> askedDrive;
    std::unique_ptr<SimulatedUnitsCore> simulated;
    juce::Component window;
    std::unique_ptr<Storage> storage;
};

//==============================================================================
struct StatusCase
{
    const char* name;
    MassStorageState state;
    // True sets drivePath to the test drive; false leaves it empty.
    bool path;
    juce::int64 freeBytes, totalBytes;
    juce::uint8 uncompressed, alwaysRecord;
    // An empty count with an empty key expects an empty status text, as in the NotAsked and
    // SpaceUnknown rows.
    const char* count; // in front of the text, for the hours remaining
    const char* key;   // the text's key, translated when the case runs
    // A negative value goes with busy, as in the Awaited row; otherwise it is the filled fraction,
    // for example 10 GB free of 20 GB gives 0.5.
    double progress;
    // canDelete and canChooseFormat are the enabled states of the delete button and the format
    // box.
    bool busy, canDelete, canChooseFormat, overwriteIcon;

    // Gives each parameterised case its name in test output.
    friend void PrintTo (const StatusCase& c, std::ostream* out) { *out << c.name; }
};

class StorageStatus : public Vel2StorageTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P (StorageStatus, FollowsTheDrive)
{
    const auto& c = GetParam();
    // Set first, so the space is ready before the panel asks for the drive below.
    space = {c.freeBytes, c.totalBytes};
    auto& slot = transmitter();
    slot.alwaysRecord.set (c.alwaysRecord);
    slot.uncompressedRecording.set (c.uncompressed);
    // The panel follows the transmitter before state and path change, so it sees each change as it
    // happens.
    storage->deviceId.set (transmitterId());
    setStorageByHand();
    slot.massStorageState.set (c.state);
    slot.drivePath.set (c.path ? "/media/user/VELTRA" : "");

    EXPECT_EQ (storage->getStatusText(),
               juce::String (c.count) + (*c.key != 0 ? juce::translate (c.key) : juce::String()));
    // A tolerance is used because progress is a double. In LessThanAnHour, 1000 bytes free of
    // 10,000,000,000 gives 1 - 1000/1e10 = 1 - 1e-7.
    EXPECT_NEAR (storage->progress, c.progress, 1e-9);
    EXPECT_EQ (storage->busy.get(), c.busy);
    EXPECT_EQ (storage->getDeleteButton().isEnabled(), c.canDelete);
    EXPECT_EQ (storage->getModeBox().isEnabled(), c.canChooseFormat);
    EXPECT_EQ (storage->isOverwriteIconShown(), c.overwriteIcon);

    // The panel asks for space only once the drive is mounted and has a path, so askedDrive is
    // checked only for those rows.
    if (c.path && c.state == MassStorageState::Mounted)
    {
        EXPECT_EQ (askedDrive, juce::File ("/media/user/VELTRA")); // the drive itself, not its parent
    }
}

// These keys are translated when each case runs, not when the table is built.
const auto* const hours = "HOURS REMAINING";
const auto* const noSpace = "No free space. Oldest recordings will be overwritten";
// With free equal to total, the used fraction is 0 and the table expects the minimum bar of 0.09;
// a total of 0 also expects 0.09 with no text.
constexpr juce::int64 tenGB = 10'000'000'000;

// clang-format off
INSTANTIATE_TEST_SUITE_P (
    Table,
    StorageStatus,
    ::testing::Values (
        //         name                             state                       path   free    total       unc al text                               progress     busy   delete format overwrite
        StatusCase{"NotAsked",                      MassStorageState::Unmounted, false, 0,     0,          0, 0, "", "",                            0.0,         false, false, true,  false},
        StatusCase{"Awaited",                       MassStorageState::Mounted,   false, 0,     0,          0, 0, "", "CALCULATING",                 -1.0,        true,  false, false, false},
        StatusCase{"MountFailed",                   MassStorageState::Error,     false, 0,     0,          0, 0, "", "MOUNTING_MASS_STORAGE_ERROR", 0.0,         false, false, true,  false},
        StatusCase{"HalfFullUncompressed",          MassStorageState::Mounted,   true,  tenGB, 2 * tenGB,  1, 0, "18+ ", hours,                            0.5,         false, true,  true,  false},
        StatusCase{"HalfFullCompressed",            MassStorageState::Mounted,   true,  tenGB, 2 * tenGB,  0, 0, "110+ ", hours,                           0.5,         false, true,  true,  false},
        StatusCase{"LessThanAnHour",                MassStorageState::Mounted,   true,  1000,  tenGB,      0, 0, "0+ ", hours,                             1.0 - 1e-7,  false, true,  true,  false},
        StatusCase{"EmptyVolumeShowsTheMinimumBar", MassStorageState::Mounted,   true,  tenGB, tenGB,      1, 0, "18+ ", hours,                            0.09,        false, true,  true,  false},
        StatusCase{"NoFreeSpace",                   MassStorageState::Mounted,   true,  0,     tenGB,      0, 0, "", noSpace,                       1.0,         false, true,  true,  true},
        StatusCase{"SpaceUnknown",                  MassStorageState::Mounted,   true,  0,     0,          0, 0, "", "",                            0.09,        false, true,  true,  false},
        StatusCase{"AlwaysRecordingKeepsTheFormat", MassStorageState::Mounted,   true,  tenGB, 2 * tenGB,  1, 1, "18+ ", hours,                            0.5,         false, true,  false, false}),
    CaseName());
// clang-format on

//==============================================================================
TEST_F (Vel2StorageTest, FormatBoxShowsAndWritesTheTwoChoices)
{
    space = {tenGB, 2 * tenGB};
    auto& slot = transmitter();
    slot.alwaysRecord.set (0); // always-on recording keeps the unit uncompressed
    slot.uncompressedRecording.set (0);
    storage->deviceId.set (transmitterId());
    auto& box = storage->getModeBox();
    // Id 1 stands for compressed recording (uncompressedRecording 0) and id 2 for uncompressed
    // (1).
    EXPECT_EQ (box.getSelectedId(), 1);

    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (slot.uncompressedRecording.get(), 1);
    // The choice reaches the simulated unit's own parameter as well as the session's slot.
    EXPECT_EQ (SimulatedParameters (*simulated->units[0]).getByte (Vel2Tx::Param::uncompressedRecording), 1);

    // The box follows the slot: setting the value back to 0 selects id 1 again.
    slot.uncompressedRecording.set (0);
    EXPECT_EQ (box.getSelectedId(), 1);
}

// An empty selection is no recording mode: the box must not write 255 to the unit.
TEST_F (Vel2StorageTest, AnEmptySelectionWritesNothing)
{
    auto& slot = transmitter();
    slot.uncompressedRecording.set (1);
    storage->deviceId.set (transmitterId());
    // Writes already made are counted first, so the check after the selection compares counts and
    // does not depend on how many setup made.
    const auto writes =
        SimulatedParameters (*simulated->units[0]).getWrites (Vel2Tx::Param::uncompressedRecording).size();

    // Id 0 clears the selection, which has no recording mode behind it.
    storage->getModeBox().setSelectedId (0, juce::sendNotificationSync);

    EXPECT_EQ (slot.uncompressedRecording.get(), 1);
    EXPECT_EQ (SimulatedParameters (*simulated->units[0]).getWrites (Vel2Tx::Param::uncompressedRecording).size(),
               writes);
}

TEST_F (Vel2StorageTest, AnUnknownFormatValueSelectsNothing)
{
    transmitter().alwaysRecord.set (0);
    // A value of 7 matches neither choice, so no item is selected and the box shows no text.
    transmitter().uncompressedRecording.set (7);
    storage->deviceId.set (transmitterId());
    EXPECT_EQ (storage->getModeBox().getText(), "");
}

// The drive can be found before the unit is back: until then the unit hears nothing, so the
// panel offers nothing that would write to it.
TEST_F (Vel2StorageTest, ADriveFoundWhileTheUnitIsAwayOffersNoWrite)
{
    space = {tenGB, 2 * tenGB};
    auto& slot = transmitter();
    slot.alwaysRecord.set (0);
    slot.uncompressedRecording.set (0);
    // driveFound leaves the unit marked back, so away is set to true after it.
    driveFound();
    slot.away.set (true);
    storage->deviceId.set (transmitterId());

    EXPECT_FALSE (storage->busy.get());
    // The status still reports hours remaining for a drive found while the unit is away: 10 GB
    // free of 20 GB, compressed, gives the 110+ count.
    EXPECT_EQ (storage->getStatusText(), "110+ " + juce::translate (hours));
    EXPECT_FALSE (storage->getDeleteButton().isEnabled());
    EXPECT_FALSE (storage->getModeBox().isEnabled());
    // Even a direct selection on the disabled box must leave the slot at 0.
    storage->getModeBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (slot.uncompressedRecording.get(), 0);

    // Only the unit's return enables the controls; nothing else changes here.
    slot.away.set (false);

    EXPECT_TRUE (storage->getDeleteButton().isEnabled());
    EXPECT_TRUE (storage->getModeBox().isEnabled());
}

//==============================================================================
TEST_F (Vel2StorageTest, ShowingAnotherUnitEndsTheBusyState)
{
    storage->deviceId.set (transmitterId());
    // Mounted without a drive path is the state in which the panel waits, shown as busy.
    setStorageByHand();
    transmitter().massStorageState.set (MassStorageState::Mounted);
    ASSERT_TRUE (storage->busy.get());

    // Unit 1 is the receiver, which has no drive state set, so its status text is empty.
    storage->deviceId.set (simulated->idOf (1));

    EXPECT_FALSE (storage->busy.get());
    EXPECT_EQ (storage->getStatusText(), "");
}

TEST_F (Vel2StorageTest, UnpluggingTheAwaitedTransmitterEndsTheBusyState)
{
    storage->deviceId.set (transmitterId());
    setStorageByHand();
    transmitter().massStorageState.set (MassStorageState::Mounted);
    ASSERT_TRUE (storage->busy.get());

    unplugTransmitter();

    EXPECT_FALSE (storage->busy.get());
    // With the transmitter gone, there is nothing left to delete.
    EXPECT_FALSE (storage->getDeleteButton().isEnabled());
}

// The session may drop the slot's listeners before it marks the storage as no longer wanted:
// the panel learns of the departure from the session itself.
TEST_F (Vel2StorageTest, ALeftUnitEndsTheBusyStateEvenWithoutItsSlotsNews)
{
    storage->deviceId.set (transmitterId());
    auto& slot = transmitter();
    setStorageByHand();
    slot.massStorageState.set (MassStorageState::Mounted);
    ASSERT_TRUE (storage->busy.get());

    // With the slot's change signals cut, only the session's own news of the unplug can end the
    // busy state.
    slot.massStorageState.changed.disconnectAll();
    slot.drivePath.changed.disconnectAll();
    unplugTransmitter();

    EXPECT_FALSE (storage->busy.get());
}

//==============================================================================
/** The alert that asks before deleting, while it is up. */
juce::AlertWindow* findAlert()
{
    // Null when nothing is modal or when the modal component is not an AlertWindow.
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

// Finds a direct child text button whose text matches exactly; null when none does.
juce::Button* findAlertButton (juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

// The four ways a user can answer the delete question; only the delete button is expected to start
// a format.
enum class Answer
{
    deleteButton,
    cancelButton,
    escapeKey,
    returnKey
};

struct DeleteCase
{
    const char* name;
    Answer answer;
    // True when the answer is expected to start the formatter for the unit shown.
    bool formats;

    friend void PrintTo (const DeleteCase& c, std::ostream* out) { *out << c.name; }
};

/** Asks before deleting, and answers, as a user does. */
class DeleteQuestion : public Vel2StorageTest
{
protected:
    /** Opens the question as a click on the delete button does. */
    juce::AlertWindow& ask()
    {
        storage->getDeleteButton().triggerClick();
        // Pending messages are dispatched before the lookup, so the alert is up when findAlert
        // runs.
        MessagePump::dispatchPending();
        auto* alert = findAlert();
        EXPECT_NE (alert, nullptr);
        return *alert;
    }

    /** Answers and lets the alert close; the ids the formatter was started for. */
    std::vector<int> answer (juce::AlertWindow& alert, Answer how)
    {
        std::vector<int> started;
        auto& formatter = *getCore().diskFormatter;
        // The scoped connection ends when answer returns. Each start of the formatter records the
        // hid id it was started for, so a start for the wrong unit also shows.
        const auto connection = formatter.started.connectScoped ([&] (Vel2DiskFormatter::State)
                                                                 { started.push_back (formatter.hidId.get()); });

        switch (how)
        {
            case Answer::deleteButton:
                findAlertButton (alert, juce::translate ("DELETE"))->triggerClick();
                break;
            case Answer::cancelButton:
                findAlertButton (alert, juce::translate ("CANCEL"))->triggerClick();
                break;
            case Answer::escapeKey:
                static_cast<juce::Component&> (alert).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case Answer::returnKey:
                // Return answers nothing; the alert is then closed with Escape.
                static_cast<juce::Component&> (alert).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                // After Return and 50 ms, the same alert must still be modal, so Return neither
                // confirms nor closes it.
                MessagePump::runFor (50);
                EXPECT_EQ (findAlert(), &alert);
                static_cast<juce::Component&> (alert).keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
        }

        // Waits up to 500 ms for the alert to close, then dispatches what closing it posted, so a
        // format start is recorded before started is returned.
        MessagePump::runUntil ([] { return findAlert() == nullptr; }, 500);
        MessagePump::dispatchPending();
        return started;
    }
};

class DeleteConfirmation : public DeleteQuestion, public ::testing::WithParamInterface<DeleteCase>
{
};

TEST_P (DeleteConfirmation, FormatsOnlyOnDelete)
{
    const auto& c = GetParam();
    driveFound();
    storage->deviceId.set (transmitterId());
    // Delete is enabled only with the drive found and the unit back, which driveFound sets up.
    ASSERT_TRUE (storage->getDeleteButton().isEnabled());

    auto& alert = ask();
    EXPECT_EQ (alert.getName(), juce::translate ("DELETE_RECORDINGS_TITLE"));

    const auto started = answer (alert, c.answer);

    // Only the Delete answer starts the formatter, and only once, for the transmitter.
    EXPECT_EQ (started, c.formats ? std::vector<int>{transmitterId()} : std::vector<int>{});
    EXPECT_EQ (findAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Answers,
                          DeleteConfirmation,
                          ::testing::Values (DeleteCase{"Delete", Answer::deleteButton, true},
                                             DeleteCase{"Cancel", Answer::cancelButton, false},
                                             DeleteCase{"Escape", Answer::escapeKey, false},
                                             DeleteCase{"Return", Answer::returnKey, false}),
                          CaseName());

TEST_F (DeleteConfirmation, FormatsTheUnitShownWhenAskedEvenAfterTheViewMoved)
{
    driveFound();
    storage->deviceId.set (transmitterId());
    auto& alert = ask();

    // Moving the view to the receiver while the question is up must not change which unit gets
    // formatted.
    storage->deviceId.set (simulated->idOf (1));

    EXPECT_EQ (answer (alert, Answer::deleteButton), std::vector<int>{transmitterId()});
}

struct LeavingCase : NamedCase
{
    // True unplugs the transmitter while the question is up; false only marks it away.
    bool unplugged; // else away
};

class DeleteWhileLeaving : public DeleteQuestion, public ::testing::WithParamInterface<LeavingCase>
{
};

TEST_P (DeleteWhileLeaving, AUnitNotThereWhenTheAnswerComesIsNotFormatted)
{
    driveFound();
    storage->deviceId.set (transmitterId());
    auto& alert = ask();

    if (GetParam().unplugged)
        unplugTransmitter();
    else
        transmitter().away.set (true);

    // Whether it is unplugged or away when the answer comes, the unit is not formatted.
    EXPECT_TRUE (answer (alert, Answer::deleteButton).empty());
}

INSTANTIATE_TEST_SUITE_P (Ways,
                          DeleteWhileLeaving,
                          ::testing::Values (LeavingCase{{"unplugged"}, true}, LeavingCase{{"away"}, false}),
                          CaseName());
} // namespace
