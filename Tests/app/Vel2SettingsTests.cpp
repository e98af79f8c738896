/*
 * Tests a settings panel against a simulated transmitter and receiver by driving the panel through
 * its device slots and reading back what the simulated units received. The fixture builds the
 * simulated core, stops unit polling and puts the panel on the core's session. Parameterised
 * display cases set slot values and check each row's text, toggle and enabled state. Click-cycle
 * cases click a row repeatedly and compare the text and unit bytes after each click. The remaining
 * tests cover layout, rows disabled while a drive is awaited or no unit is shown, listener release
 * after unplugging, and clock text under fixed time zones.
 */
#include "device/Vel2Rx.h"
#include "device/Vel2Tx.h"
#include "device/ZelkCorvaneSession.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fixtures/TestWavFile.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedUnitsCore.h"
#include "ui/settings/Vel2BatteryIndicator.h"
#include "ui/settings/Vel2FineGainButton.h"
#include "ui/settings/Vel2Settings.h"
#include "ui/settings/Vel2SettingsButton.h"
#include "ui/settings/Vel2Storage.h"
#include "ui/widgets/TimeTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace
{
using Row = Vel2Settings::Row;
using Kind = Vel2::DeviceKind;

/** The panel on the core of a simulated transmitter (unit 0) and receiver (unit 1). */
class Vel2SettingsTest : public ::testing::Test
{
protected:
    // The panel is built from references into the core that simulated owns, so simulated must be
    // declared before panel; reordering the members would build the panel on a core that does not
    // exist yet.
    Vel2SettingsTest()
        : simulated (std::make_unique<SimulatedUnitsCore> (
              std::vector<SimulatedUnit::Settings>{SimulatedUnit::transmitter(), SimulatedUnit::receiver()})),
          panel (std::make_unique<Vel2Settings> (*getCore().session, *getCore().diskFormatter))
    {
        // Polls would bring back the unit's values at moments of their own, between a test's
        // writes and its checks: the units stay as the test sets them.
        stopPolling();
    }

    void stopPolling()
    {
        // Both units are stopped, whichever one a test shows, and a kind with no device in its
        // slot is skipped.
        for (auto kind : {Kind::Transmitter, Kind::Receiver})
            if (auto* device = slotOf (kind).device.get())
                device->stopTimer();

        // Gives messages already queued a run of the message loop, so none arrive later in the
        // middle of a test.
        MessagePump::runFor (20);
    }

    ~Vel2SettingsTest() override
    {
        // The panel goes first, since it holds references into the session and disk formatter that
        // the simulated core owns.
        panel.reset();
        simulated.reset();
    }

    AppCore& getCore() { return simulated->getCore(); }
    // Simulated unit 0 is the transmitter and unit 1 the receiver, matching the order of settings
    // the constructor passes.
    int idOf (Kind kind) const { return simulated->idOf (kind == Kind::Transmitter ? 0 : 1); }
    DeviceSlot& slotOf (Kind kind) { return getCore().session->getDeviceSlot (idOf (kind)); }
    SimulatedParameters unitOf (Kind kind)
    {
        // Wraps the simulated unit itself, so checks read what was written on the wire rather than
        // what the slot holds.
        return SimulatedParameters (*simulated->units[kind == Kind::Transmitter ? 0 : 1]);
    }

    // Setting the panel's device id is what makes it switch to the unit; -1 elsewhere shows no
    // unit.
    void show (Kind kind) { panel->deviceId.set (idOf (kind)); }

    /** The session leaves the transmitter's storage request alone: its drive stays awaited, whatever the unit answers.
     */
    void keepDriveAwaited() { getCore().session->detachDevice (idOf (Kind::Transmitter)); }

    /** Shows a unit ready for use: a transmitter's drive is known and the unit in use again. */
    void showReady (Kind kind)
    {
        show (kind);

        // The drive shows up and the session takes the unit back, as after its storage request.
        if (kind == Kind::Transmitter)
        {
            // The drive is a folder inside the temporary drives folder, which the fixture removes
            // along with itself.
            slotOf (kind).drivePath.set (drives.getChildFile ("drive").getFullPathName());
            getCore().session->resync (idOf (kind));
            // The resync may bring a device back, so polling is stopped again, as in the
            // constructor.
            stopPolling();
        }
    }

    Vel2Settings::Vel2SettingsButton& button (Row row) { return *panel->getButton (row); }

    /** A click as the user makes it: the button flips its state and tells the panel. */
    void click (juce::Button& target)
    {
        // JUCE's triggerClick posts the click as a message rather than handling it at once, so the
        // pending messages are dispatched before the test looks at the result.
        target.triggerClick();
        MessagePump::dispatchPending();
    }

    TestWavFile::TemporaryFolder drives;
    std::unique_ptr<SimulatedUnitsCore> simulated;
    std::unique_ptr<Vel2Settings> panel;
};

//==============================================================================
struct DisplayCase
{
    const char* name;
    Kind kind;
    // Runs on the shown unit's slot after the panel is showing, so the displayed value must arrive
    // through the slot's change notification.
    std::function<void (DeviceSlot&)> arrange;
    Row row;
    // An empty key marks an out-of-range value, for which the button shows no text.
    const char* text; // the key, translated for the comparison
    // Left empty for rows whose button is not an on/off toggle; the toggle state is then not
    // checked.
    std::optional<bool> toggle;
    bool enabled;

    friend void PrintTo (const DisplayCase& c, std::ostream* out) { *out << c.name; }
};

class Displays : public Vel2SettingsTest, public ::testing::WithParamInterface<DisplayCase>
{
};

TEST_P (Displays, ShowTheSlotValue)
{
    const auto& c = GetParam();
    // Showing comes before arranging, so the test checks that the panel follows later slot changes
    // and not only the values it read when shown.
    showReady (c.kind);
    c.arrange (slotOf (c.kind));

    auto& shown = button (c.row);
    EXPECT_EQ (shown.getButtonText(), juce::translate (c.text));
    EXPECT_TRUE (shown.isVisible());
    EXPECT_EQ (shown.isEnabled(), c.enabled);

    if (c.toggle.has_value())
    {
        EXPECT_EQ (shown.getToggleState(), *c.toggle);
    }
}

template <typename Value>
std::function<void (DeviceSlot&)> set (Property<Value> DeviceSlot::*property, Value value)
{
    // The returned function keeps the member pointer and a copy of the value, so a case can be
    // built once and run for each test instance.
    return [property, value] (DeviceSlot& slot) { (slot.*property).set (value); };
}

std::function<void (DeviceSlot&)> both (std::function<void (DeviceSlot&)> first,
                                        std::function<void (DeviceSlot&)> second)
{
    // first runs before second, so each builder below puts its first value in place before the
    // second set fires its change.
    return [first, second] (DeviceSlot& slot)
    {
        first (slot);
        second (slot);
    };
}

using U8 = juce::uint8;
// recording(on, always): recording 0 shows Off whatever always is, 1 with always 1 shows ALWAYS,
// and 1 with always 0 shows BACKUP.
const auto recording = [] (U8 on, U8 always)
{ return both (set (&DeviceSlot::alwaysRecord, always), set (&DeviceSlot::recording, on)); };
// output(merged, safety) sets the safety channel before the output mode; in split mode the safety
// row shows Off and is disabled even with safety 1, as the SafetyOffAndDisabledWhenSplit case
// checks.
const auto output = [] (U8 merged, U8 safety)
{ return both (set (&DeviceSlot::safetyChannel, safety), set (&DeviceSlot::mergedOutput, merged)); };
const auto coarse = [] (Vel2::OutputCoarseGain gain)
{
    // The coarse value only shows once the gain mode is Coarse, so the mode is set first.
    return both (set (&DeviceSlot::outputGainMode, Vel2::OutputGainMode::Coarse),
                 set (&DeviceSlot::outputCoarseGain, gain));
};
// txButton(marker, none): marker 1 shows MARKER whatever none is; marker 0 shows None when none is
// 1 and MUTE when it is 0.
const auto txButton = [] (U8 marker, U8 none)
{ return both (set (&DeviceSlot::buttonNone, none), set (&DeviceSlot::markerButton, marker)); };

// Values cast from numbers outside their enums, as in LedsUnknown and CoarseUnknown, check that an
// unknown value yields empty text and the button stays enabled.
INSTANTIATE_TEST_SUITE_P (
    BothKinds,
    Displays,
    ::testing::Values (
        DisplayCase{"AutoRecordOff", Kind::Transmitter, recording (0, 0), Row::autoRecordRow, "Off", false, true},
        DisplayCase{"AutoRecordAlways", Kind::Transmitter, recording (1, 1), Row::autoRecordRow, "ALWAYS", true, true},
        DisplayCase{"AutoRecordBackup", Kind::Transmitter, recording (1, 0), Row::autoRecordRow, "BACKUP", true, true},
        DisplayCase{"PadOn", Kind::Transmitter, set (&DeviceSlot::padOff, (U8) 0), Row::padRow, "On", true, true},
        DisplayCase{"PadOff", Kind::Transmitter, set (&DeviceSlot::padOff, (U8) 1), Row::padRow, "Off", false, true},
        DisplayCase{"LedsBright",
                    Kind::Transmitter,
                    set (&DeviceSlot::ledsBrightness, Vel2::LEDsBrightnessType::Bright),
                    Row::ledsRow,
                    "LEDS_BRIGHT",
                    std::nullopt,
                    true},
        DisplayCase{"LedsDim",
                    Kind::Transmitter,
                    set (&DeviceSlot::ledsBrightness, Vel2::LEDsBrightnessType::Mid),
                    Row::ledsRow,
                    "LEDS_MID",
                    std::nullopt,
                    true},
        DisplayCase{"LedsUnknown",
                    Kind::Transmitter,
                    set (&DeviceSlot::ledsBrightness, (Vel2::LEDsBrightnessType) 0x12),
                    Row::ledsRow,
                    "",
                    std::nullopt,
                    true},
        DisplayCase{
            "TxButtonMarker", Kind::Transmitter, txButton (1, 1), Row::buttonModeRow, "MARKER", std::nullopt, true},
        DisplayCase{"TxButtonNone", Kind::Transmitter, txButton (0, 1), Row::buttonModeRow, "None", std::nullopt, true},
        DisplayCase{"TxButtonMute", Kind::Transmitter, txButton (0, 0), Row::buttonModeRow, "MUTE", std::nullopt, true},
        DisplayCase{
            "BacklightOn", Kind::Receiver, set (&DeviceSlot::backlight, (U8) 1), Row::backlightRow, "On", true, true},
        DisplayCase{"BacklightOff",
                    Kind::Receiver,
                    set (&DeviceSlot::backlight, (U8) 0),
                    Row::backlightRow,
                    "Off",
                    false,
                    true},
        DisplayCase{"GainModeFine",
                    Kind::Receiver,
                    set (&DeviceSlot::outputGainMode, Vel2::OutputGainMode::Fine),
                    Row::gainModeRow,
                    "FINE",
                    true,
                    true},
        DisplayCase{"GainModeCoarse",
                    Kind::Receiver,
                    set (&DeviceSlot::outputGainMode, Vel2::OutputGainMode::Coarse),
                    Row::gainModeRow,
                    "COARSE",
                    false,
                    true},
        DisplayCase{"CoarseLow",
                    Kind::Receiver,
                    coarse (Vel2::OutputCoarseGain::Low),
                    Row::coarseGainRow,
                    "Low",
                    std::nullopt,
                    true},
        DisplayCase{"CoarseHigh",
                    Kind::Receiver,
                    coarse (Vel2::OutputCoarseGain::High),
                    Row::coarseGainRow,
                    "High",
                    std::nullopt,
                    true},
        DisplayCase{"CoarseUnknown",
                    Kind::Receiver,
                    coarse ((Vel2::OutputCoarseGain) 7),
                    Row::coarseGainRow,
                    "",
                    std::nullopt,
                    true},
        DisplayCase{"Merged", Kind::Receiver, output (1, 0), Row::outputModeRow, "MERGED", true, true},
        DisplayCase{"Split", Kind::Receiver, output (0, 0), Row::outputModeRow, "SPLIT", false, true},
        DisplayCase{"SafetyOnWhenMerged", Kind::Receiver, output (1, 1), Row::safetyChannelRow, "On", true, true},
        DisplayCase{"SafetyOffWhenMerged", Kind::Receiver, output (1, 0), Row::safetyChannelRow, "Off", false, true},
        DisplayCase{
            "SafetyOffAndDisabledWhenSplit", Kind::Receiver, output (0, 1), Row::safetyChannelRow, "Off", false, false},
        DisplayCase{"RxButtonBacklight",
                    Kind::Receiver,
                    set (&DeviceSlot::markerButton, (U8) 0),
                    Row::buttonModeRow,
                    "Backlight",
                    std::nullopt,
                    true},
        DisplayCase{"RxButtonMarker",
                    Kind::Receiver,
                    set (&DeviceSlot::markerButton, (U8) 1),
                    Row::buttonModeRow,
                    "MARKER",
                    std::nullopt,
                    true}),
    CaseName());

//==============================================================================
TEST_F (Vel2SettingsTest, ShowsTheRowsOfEachKindCentredInTheHeader)
{
    struct Expected
    {
        Kind kind;
        std::vector<Row> rows;
        int height;
    };

    // The transmitter shows four rows in a taller panel with the storage area; the receiver shows
    // six rows at height 238.
    for (const auto& expected :
         {Expected{Kind::Transmitter, {Row::autoRecordRow, Row::padRow, Row::ledsRow, Row::buttonModeRow}, 382},
          Expected{Kind::Receiver,
                   {Row::backlightRow,
                    Row::gainModeRow,
                    Row::coarseGainRow,
                    Row::outputModeRow,
                    Row::safetyChannelRow,
                    Row::buttonModeRow},
                   238}})
    {
        // Set on each pass so the receiver shows the coarse gain row rather than the fine one.
        slotOf (Kind::Receiver).outputGainMode.set (Vel2::OutputGainMode::Coarse);
        show (expected.kind);
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 584, expected.height));
        EXPECT_EQ (panel->getStorage().isVisible(), expected.kind == Kind::Transmitter);

        // n controls 78 apart, centred: the first at (584 - n * 78 + 22) / 2.
        auto x = (584 - (int) expected.rows.size() * 78 + 22) / 2;
        std::vector<Row> visible;

        // Walks every row, not just the expected ones, so a row wrongly left visible also fails
        // the check.
        for (int row = 0; row < Vel2Settings::numRows; ++row)
            if (panel->getControl ((Row) row).isVisible())
                visible.push_back ((Row) row);

        EXPECT_EQ (visible, expected.rows);

        for (auto row : expected.rows)
        {
            // For four rows x starts at (584 - 312 + 22) / 2 = 147 and for six at (584 - 468 + 22)
            // / 2 = 69; controls sit at y 19 and are 56 square.
            EXPECT_EQ (panel->getControl (row).getBounds(), juce::Rectangle<int> (x, 19, 56, 56)) << "row " << row;
            EXPECT_TRUE (panel->getCaption (row).isVisible());
            // The caption is centred under its control: half of 56 is 28, so a control at 147 has
            // its caption centred at 175.
            EXPECT_EQ (panel->getCaption (row).getBounds().getCentreX(), x + 28) << "row " << row;
            x += 78;
        }
    }
}

TEST_F (Vel2SettingsTest, FourAndSixControlsStartAt147And69)
{
    show (Kind::Transmitter);
    // The caption spans 127 to 224, a width of 97, so its centre 127 + 48 = 175 lies 28 past the
    // control's x.
    EXPECT_EQ (panel->getControl (Row::autoRecordRow).getX(), 147);
    EXPECT_EQ (panel->getCaption (Row::autoRecordRow).getBounds(), juce::Rectangle<int> (127, 73, 97, 40));

    // Fine mode keeps the receiver at six rows, with the fine gain row in place of the coarse one,
    // so the layout starts at 69 as well.
    slotOf (Kind::Receiver).outputGainMode.set (Vel2::OutputGainMode::Fine);
    show (Kind::Receiver);
    EXPECT_EQ (panel->getControl (Row::backlightRow).getX(), 69);
    EXPECT_EQ (panel->getCaption (Row::backlightRow).getBounds(), juce::Rectangle<int> (44, 73, 107, 40));
    // The sixth control starts five steps of 78 past the first, at 459.
    EXPECT_EQ (panel->getControl (Row::buttonModeRow).getX(), 69 + 5 * 78);
}

TEST_F (Vel2SettingsTest, SwitchingToFineGainSwapsTheGainRowsInPlace)
{
    slotOf (Kind::Receiver).outputGainMode.set (Vel2::OutputGainMode::Coarse);
    show (Kind::Receiver);
    const auto gainPlace = panel->getControl (Row::coarseGainRow).getBounds();

    // A click on the gain mode row switches the slot and the unit from Coarse to Fine and swaps
    // which gain row is shown.
    click (button (Row::gainModeRow));

    EXPECT_EQ (slotOf (Kind::Receiver).outputGainMode.get(), Vel2::OutputGainMode::Fine);
    EXPECT_FALSE (panel->getControl (Row::coarseGainRow).isVisible());
    EXPECT_FALSE (panel->getCaption (Row::coarseGainRow).isVisible());
    EXPECT_TRUE (panel->getControl (Row::fineGainRow).isVisible());
    EXPECT_EQ (panel->getControl (Row::fineGainRow).getBounds(), gainPlace);
    // The first byte of outputGain is the gain mode on the wire, 1 here for fine.
    EXPECT_EQ (unitOf (Kind::Receiver).getValue (Vel2Rx::Param::outputGain).at (0), 1); // fine on the wire
}

//==============================================================================
/** One click of a row and what it leaves: the text shown and the unit's bytes. */
struct Step
{
    const char* text;
    // Only the listed parameters are checked; an empty list, as in the CoarseGain case, checks the
    // text alone.
    std::vector<std::pair<juce::uint8, juce::uint8>> unitBytes; // parameter id, first byte
    // Each listed parameter's write count is taken before the click and must be the same after it,
    // so even a write of the same value fails.
    std::vector<juce::uint8> unwritten;                         // parameters the click must leave alone
};

struct CycleCase
{
    const char* name;
    Kind kind;
    std::function<void (DeviceSlot&)> arrange;
    Row row;
    std::vector<Step> steps;

    friend void PrintTo (const CycleCase& c, std::ostream* out) { *out << c.name; }
};

class ClickCycles : public Vel2SettingsTest, public ::testing::WithParamInterface<CycleCase>
{
};

TEST_P (ClickCycles, WriteTheUnit)
{
    const auto& c = GetParam();
    // Arranging comes before showing, so the panel's first reading of the slot sets the starting
    // text that the first click moves on from.
    c.arrange (slotOf (c.kind));
    showReady (c.kind);
    auto unit = unitOf (c.kind);

    // Steps follow one another on the same unit, so each one starts from the state the previous
    // click left.
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        std::vector<size_t> writesBefore;

        for (auto id : c.steps[i].unwritten)
            writesBefore.push_back (unit.getWrites (id).size());

        click (button (c.row));

        for (size_t j = 0; j < c.steps[i].unwritten.size(); ++j)
            EXPECT_EQ (unit.getWrites (c.steps[i].unwritten[j]).size(), writesBefore[j])
                << "click " << i + 1 << " wrote parameter " << (int) c.steps[i].unwritten[j];

        EXPECT_EQ (button (c.row).getButtonText(), juce::translate (c.steps[i].text)) << "click " << i + 1;

        for (const auto& [id, byte] : c.steps[i].unitBytes)
            EXPECT_EQ ((int) unit.getByte (id), (int) byte) << "click " << i + 1 << ", parameter " << (int) id;
    }
}

using Tx = Vel2Tx::Param;
using Rx = Vel2Rx::Param;

// Cycles traced from the arranged values: auto-record Off goes to ALWAYS, BACKUP, Off and ALWAYS
// again; the transmitter button None goes to MARKER, MUTE and None; coarse gain Low goes to Mid,
// High and Low.
INSTANTIATE_TEST_SUITE_P (
    EveryCyclingControl,
    ClickCycles,
    ::testing::Values (
        CycleCase{"AutoRecord",
                  Kind::Transmitter,
                  recording (0, 0),
                  Row::autoRecordRow,
                  {{"ALWAYS", {{Tx::recording, 1}, {Tx::alwaysRecord, 1}}},
                   {"BACKUP", {{Tx::recording, 1}, {Tx::alwaysRecord, 0}}},
                   {"Off", {{Tx::recording, 0}, {Tx::alwaysRecord, 0}}},
                   {"ALWAYS", {{Tx::recording, 1}, {Tx::alwaysRecord, 1}}}}},
        // The unit turns recording on with always-on recording: ALWAYS -> BACKUP writes only alwaysRecord.
        CycleCase{"AutoRecordFromAlways",
                  Kind::Transmitter,
                  set (&DeviceSlot::alwaysRecord, (U8) 1),
                  Row::autoRecordRow,
                  {{"BACKUP", {{Tx::recording, 1}, {Tx::alwaysRecord, 0}}, {Tx::recording}}}},
        CycleCase{"Pad",
                  Kind::Transmitter,
                  set (&DeviceSlot::padOff, (U8) 0),
                  Row::padRow,
                  {{"Off", {{Tx::padOff, 1}}}, {"On", {{Tx::padOff, 0}}}}},
        CycleCase{"Leds",
                  Kind::Transmitter,
                  set (&DeviceSlot::ledsBrightness, Vel2::LEDsBrightnessType::Bright),
                  Row::ledsRow,
                  {{"LEDS_MID", {{Tx::ledsBrightness, 0xFE}}}, {"LEDS_BRIGHT", {{Tx::ledsBrightness, 0xDF}}}}},
        CycleCase{"TxButtonMode",
                  Kind::Transmitter,
                  txButton (0, 1),
                  Row::buttonModeRow,
                  {{"MARKER", {{Tx::markerButton, 1}, {Tx::buttonNone, 1}}},
                   {"MUTE", {{Tx::markerButton, 0}, {Tx::buttonNone, 0}}},
                   {"None", {{Tx::markerButton, 0}, {Tx::buttonNone, 1}}}}},
        CycleCase{"TxButtonFromMarkerToMute",
                  Kind::Transmitter,
                  txButton (1, 0),
                  Row::buttonModeRow,
                  {{"MUTE", {{Tx::markerButton, 0}, {Tx::buttonNone, 0}}, {Tx::buttonNone}}}},
        CycleCase{"Backlight",
                  Kind::Receiver,
                  set (&DeviceSlot::backlight, (U8) 0),
                  Row::backlightRow,
                  {{"On", {{Rx::backlight, 1}}}, {"Off", {{Rx::backlight, 0}}}}},
        CycleCase{"CoarseGain",
                  Kind::Receiver,
                  coarse (Vel2::OutputCoarseGain::Low),
                  Row::coarseGainRow,
                  {{"Mid", {}}, {"High", {}}, {"Low", {}}}},
        CycleCase{"OutputMode",
                  Kind::Receiver,
                  output (0, 0),
                  Row::outputModeRow,
                  {{"MERGED", {{Rx::mergedOutput, 1}}}, {"SPLIT", {{Rx::mergedOutput, 0}}}}},
        CycleCase{"SafetyChannel",
                  Kind::Receiver,
                  output (1, 0),
                  Row::safetyChannelRow,
                  {{"On", {{Rx::safetyChannel, 1}}}, {"Off", {{Rx::safetyChannel, 0}}}}},
        CycleCase{"RxButtonMode",
                  Kind::Receiver,
                  set (&DeviceSlot::markerButton, (U8) 0),
                  Row::buttonModeRow,
                  {{"MARKER", {{Rx::markerButton, 1}}}, {"Backlight", {{Rx::markerButton, 0}}}}}),
    CaseName());

TEST_F (Vel2SettingsTest, CoarseGainStepsReachTheUnit)
{
    // Mode and gain are set before showing, so the panel starts on the coarse row at Low.
    auto& slot = slotOf (Kind::Receiver);
    slot.outputGainMode.set (Vel2::OutputGainMode::Coarse);
    slot.outputCoarseGain.set (Vel2::OutputCoarseGain::Low);
    show (Kind::Receiver);

    click (button (Row::coarseGainRow));
    // One click from Low leaves outputGain as mode byte 0 (coarse, against 1 for fine) followed by
    // 1.
    EXPECT_EQ (unitOf (Kind::Receiver).getValue (Rx::outputGain), (std::vector<juce::uint8>{0, 1}));
}

TEST_F (Vel2SettingsTest, SwitchingToMergedShowsTheSafetyChannelWithoutAWrite)
{
    auto& slot = slotOf (Kind::Receiver);
    // Safety is on but hidden behind split mode, so switching to merged must show the stored value
    // rather than write a new one.
    slot.safetyChannel.set (1);
    slot.mergedOutput.set (0);
    show (Kind::Receiver);
    auto unit = unitOf (Kind::Receiver);
    const auto safetyWrites = unit.getWrites (Rx::safetyChannel).size();

    click (button (Row::outputModeRow));

    EXPECT_EQ (button (Row::safetyChannelRow).getButtonText(), juce::translate ("On"));
    EXPECT_TRUE (button (Row::safetyChannelRow).isEnabled());
    // Full alpha on the caption shows the safety row's caption is no longer drawn as unavailable.
    EXPECT_EQ (panel->getCaption (Row::safetyChannelRow).getAlpha(), 1.0f);
    EXPECT_EQ (unit.getWrites (Rx::safetyChannel).size(), safetyWrites);
}

TEST_F (Vel2SettingsTest, FineGainStepperWritesTheUnitAndFollowsIt)
{
    auto& slot = slotOf (Kind::Receiver);
    slot.outputGainMode.set (Vel2::OutputGainMode::Fine);
    // Value 4 is a raw fine gain; the stepper shows its own text for it, which the test takes as
    // given.
    slot.outputFineGain.set ((Vel2::OutputFineGain) 4);
    show (Kind::Receiver);
    auto& stepper = panel->getFineGainButton();
    EXPECT_EQ (stepper.getValueText(), "18");

    click (stepper.getPlusButton());
    EXPECT_EQ (slot.outputFineGain.get(), (Vel2::OutputFineGain) 5);
    // The slot and the unit follow the plus button, with mode byte 1 for fine and the new gain 5.
    EXPECT_EQ (unitOf (Kind::Receiver).getValue (Rx::outputGain), (std::vector<juce::uint8>{1, 5}));

    // A change made straight to the slot, with no click, must still update the stepper's text.
    slot.outputFineGain.set ((Vel2::OutputFineGain) 9);
    EXPECT_EQ (stepper.getValueText(), "3");
}

//==============================================================================
// While the drive is awaited the unit is away; it may stay away a moment after its drive is
// found. Until it is back, nothing written on the page could reach it.
TEST_F (Vel2SettingsTest, RowsAreDisabledWhileTheDriveIsAwaited)
{
    auto& slot = slotOf (Kind::Transmitter);
    // The precondition: the drive starts unmounted, so the Mounted check below can only come from
    // showing the unit.
    ASSERT_EQ (slot.massStorageState.get(), MassStorageState::Unmounted);
    // Detaching means the session never takes the unit back on its own, so each state below holds
    // until the test changes it.
    keepDriveAwaited();
    show (Kind::Transmitter);
    const auto expectUsable = [this] (bool usable, const char* when)
    {
        for (auto row : {Row::autoRecordRow, Row::padRow, Row::ledsRow, Row::buttonModeRow})
        {
            EXPECT_EQ (panel->getControl (row).isEnabled(), usable) << when << ", row " << row;
            EXPECT_EQ (panel->getCaption (row).isEnabled(), usable) << when << ", row " << row;
        }

        EXPECT_EQ (panel->getSetClockButton().isEnabled(), usable) << when << ", set clock";
    };

    // Showing the transmitter requests its storage, which moves the slot to Mounted and leaves the
    // storage area busy.
    EXPECT_EQ (slot.massStorageState.get(), MassStorageState::Mounted); // showing asks for the drive
    EXPECT_TRUE (panel->getStorage().busy.get());
    expectUsable (false, "awaited");

    // Finding the drive ends the busy state but leaves the unit detached, so the rows stay
    // disabled.
    slot.drivePath.set (drives.getChildFile ("drive").getFullPathName());
    EXPECT_FALSE (panel->getStorage().busy.get());
    expectUsable (false, "found, the unit away");

    // Only the session taking the unit back enables the rows and the set clock button.
    getCore().session->resync (idOf (Kind::Transmitter));
    expectUsable (true, "the unit back");
}

TEST_F (Vel2SettingsTest, SetClockDuringCalculatingWritesNothingAndShowsNothingNew)
{
    auto& slot = slotOf (Kind::Transmitter);
    // A known clock value lets the test tell a clock write, or new clock text, from no change at
    // all.
    slot.clock.set (1796990400u);
    keepDriveAwaited();
    show (Kind::Transmitter);
    // While the drive is awaited the storage area shows CALCULATING; the click below lands in that
    // state.
    ASSERT_EQ (panel->getStorage().getStatusText(), juce::translate ("CALCULATING"));
    const auto shown = panel->getClockText();
    const auto writes = unitOf (Kind::Transmitter).getWrites (Vel2::Param::clock).size();

    click (panel->getSetClockButton());

    EXPECT_EQ (slot.clock.get(), 1796990400u);
    EXPECT_EQ (panel->getClockText(), shown);
    EXPECT_EQ (unitOf (Kind::Transmitter).getWrites (Vel2::Param::clock).size(), writes);
}

// A click that was on its way when the unit went away writes nothing to its slot either.
TEST_F (Vel2SettingsTest, ClicksArrivingWhileTheUnitIsAwayWriteNothing)
{
    showReady (Kind::Transmitter);
    auto& slot = slotOf (Kind::Transmitter);
    // The unit is detached after the panel was made usable, so the rows may still look enabled
    // when the clicks below arrive.
    getCore().session->detachDevice (idOf (Kind::Transmitter));
    // With the clock at 0, any clock write from the set clock click would show as a change.
    slot.clock.set (0);
    const auto pad = slot.padOff.get(), none = slot.buttonNone.get();

    // buttonClicked is called directly, as a click already queued would reach the panel, without
    // passing through the button's enabled state.
    panel->buttonClicked (&panel->getSetClockButton());
    panel->buttonClicked (&button (Row::padRow));
    panel->buttonClicked (&button (Row::buttonModeRow));

    EXPECT_EQ (slot.clock.get(), 0u);
    EXPECT_EQ (slot.padOff.get(), pad);
    EXPECT_EQ (slot.buttonNone.get(), none);
}

// A busy period that ends must not enable the safety channel of a receiver in split mode.
TEST_F (Vel2SettingsTest, SafetyChannelStaysDisabledInSplitModeAfterABusyPeriod)
{
    // The receiver is put in split mode before anything is shown, so its safety row must start
    // disabled.
    slotOf (Kind::Receiver).mergedOutput.set (0);
    keepDriveAwaited();
    // Showing the transmitter with its drive awaited starts a busy period on the shared storage
    // area.
    show (Kind::Transmitter);
    ASSERT_TRUE (panel->getStorage().busy.get());

    // Switching to the receiver ends the busy period; the rows that then become enabled must still
    // leave the safety channel disabled.
    show (Kind::Receiver);

    EXPECT_FALSE (panel->getStorage().busy.get());
    EXPECT_TRUE (button (Row::backlightRow).isEnabled());
    EXPECT_FALSE (button (Row::safetyChannelRow).isEnabled());
}

TEST_F (Vel2SettingsTest, ShowingAMountedTransmitterAgainWritesNothing)
{
    show (Kind::Transmitter);
    // Id -1 hides the unit without unmounting it, so the slot is still Mounted when it is shown
    // again.
    panel->deviceId.set (-1);
    auto& slot = slotOf (Kind::Transmitter);
    ASSERT_EQ (slot.massStorageState.get(), MassStorageState::Mounted);
    int changes = 0;
    // The counter stays connected only while the returned scoped connection lives, to the end of
    // the test.
    const auto counter = slot.massStorageState.changed.connectScoped ([&] (MassStorageState) { ++changes; });

    show (Kind::Transmitter);

    EXPECT_EQ (changes, 0);
}

// Clicks while no unit is shown, or after the shown one left, would write into the slot that every
// unknown id shares.
TEST_F (Vel2SettingsTest, ClicksWithoutAUnitWriteNothing)
{
    // Id -1 is not a unit; the session answers it with the slot that every unknown id shares.
    auto& shared = getCore().session->getDeviceSlot (-1);
    const auto before = shared.markerButton.get();
    panel->deviceId.set (-1);
    click (button (Row::buttonModeRow));
    EXPECT_EQ (shared.markerButton.get(), before);

    show (Kind::Receiver);
    // After the receiver is unplugged, the panel's id names no unit, so any write would land in
    // the shared slot.
    simulated->unplug (1);
    click (button (Row::buttonModeRow));
    click (panel->getSetClockButton());
    EXPECT_EQ (shared.markerButton.get(), before);
    EXPECT_EQ (shared.clock.get(), 0u);
}

TEST_F (Vel2SettingsTest, LetsGoOfTheSlotItConnectedToAfterTheUnitLeft)
{
    auto& slot = slotOf (Kind::Transmitter);
    // Counts are taken before showing, so any listener the panel adds and does not remove shows as
    // a difference.
    const auto baseline = std::vector<int>{slot.recording.changed.getNumCallbacks(),
                                           slot.battery.changed.getNumCallbacks(),
                                           slot.drivePath.changed.getNumCallbacks()};
    show (Kind::Transmitter);
    simulated->unplug (0);
    // Once the unit is gone and the panel shows no unit, every callback the panel added to the
    // slot must have been removed.
    panel->deviceId.set (-1);

    EXPECT_EQ ((std::vector<int>{slot.recording.changed.getNumCallbacks(),
                                 slot.battery.changed.getNumCallbacks(),
                                 slot.drivePath.changed.getNumCallbacks()}),
               baseline);
}

TEST_F (Vel2SettingsTest, BatteryReachesTheIndicator)
{
    show (Kind::Receiver);
    // The battery value set after showing reaches the indicator through the slot's change
    // notification.
    slotOf (Kind::Receiver).battery.set (37);
    EXPECT_EQ (panel->getBatteryIndicator().battery.get(), 37);
}

//==============================================================================
/** Sets the C library's time zone for one test. */
class FixedTimeZone
{
public:
    explicit FixedTimeZone (const char* zone)
    {
        // getenv may return null when TZ is unset; previous then stays empty and the destructor
        // unsets TZ rather than restoring it.
        if (const auto* old = std::getenv ("TZ"))
            previous = old;

        setenv ("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it, local time conversions could still use
        // the old zone.
        tzset();
    }

    ~FixedTimeZone()
    {
        if (previous.has_value())
            setenv ("TZ", previous->c_str(), 1);
        else
            unsetenv ("TZ");

        tzset();
    }

private:
    // Holds a copy of the old value, since the pointer from getenv may not stay valid after
    // setenv.
    std::optional<std::string> previous;
};

TEST_F (Vel2SettingsTest, ClockShowsTheUnitsLocalTimeAsTheMomentItNames)
{
    const FixedTimeZone zone ("XYZ-3"); // three hours ahead of UTC, all year
    show (Kind::Receiver);
    auto& slot = slotOf (Kind::Receiver);

    // 2026-12-12 12:00 on the unit's clock is 09:00 UTC; a 32-bit product of the seconds and
    // 1000 would overflow here.
    slot.clock.set (1796990400u);
    // The expected text is made with the same formatDateTime call on the UTC moment 1796990400 - 3
    // * 3600 = 1796979600, so only the conversion is tested and not the format.
    EXPECT_EQ (panel->getClockText(), formatDateTime (juce::Time ((juce::int64) 1796979600 * 1000), true, true));
    EXPECT_TRUE (panel->getClockText().contains ("2026")) << panel->getClockText();

    // A clock before the offset names a moment before 1970, not one past 2106; being in 1970 on
    // the unit's clock, it is an unset clock and shows no date.
    slot.clock.set (3600u);
    // Under a zone three hours ahead, 3600 - 10800 gives -7200: the conversion is signed and does
    // not wrap around.
    EXPECT_EQ (ZelkCorvaneSession::toUtcSeconds (3600u, std::time (nullptr)), -7200);
    EXPECT_EQ (panel->getClockText(), "");
}

// A unit whose clock was never set counts up from 0: no date while its clock is in 1970, from the
// first reading on and whatever the time zone; from the first second of 1971 on, a date again.
TEST_F (Vel2SettingsTest, AnUnsetUnitClockShowsNoDate)
{
    show (Kind::Receiver);
    auto& slot = slotOf (Kind::Receiver);
    // 365 days of 86400 seconds, 31536000 seconds, the first second of 1971 on the unit's own
    // clock.
    constexpr juce::uint32 firstOf1971 = 365u * 24u * 3600u;

    // XYZ+5 is five hours behind UTC, so the check is run on both sides of UTC as well as at UTC
    // itself.
    for (const auto* zone : {"UTC0", "XYZ-3", "XYZ+5"})
    {
        const FixedTimeZone fixed (zone);

        for (const auto clock : {0u, 1u, 600u, firstOf1971 - 1u})
        {
            // A real date is shown first, so the empty text that follows comes from the new value
            // and not from text left over.
            slot.clock.set (1796990400u);
            ASSERT_TRUE (panel->getClockText().isNotEmpty());
            slot.clock.set (clock);
            EXPECT_EQ (panel->getClockText(), "") << zone << ", clock " << clock;
        }

        slot.clock.set (firstOf1971);
        EXPECT_TRUE (panel->getClockText().isNotEmpty()) << zone;
    }
}

TEST_F (Vel2SettingsTest, SetClockWritesTheComputersLocalTime)
{
    const FixedTimeZone zone ("XYZ-3");
    show (Kind::Receiver);

    click (panel->getSetClockButton());

    // The unit's clock holds local time, so three hours are added to the UTC seconds under the
    // fixed zone.
    const auto expected = (juce::int64) std::time (nullptr) + 3 * 3600;
    // Two seconds of slack allow for time passing between the click and the reading of std::time.
    EXPECT_NEAR ((double) slotOf (Kind::Receiver).clock.get(), (double) expected, 2.0);
    EXPECT_NEAR ((double) unitOf (Kind::Receiver).getClock(), (double) expected, 2.0);
}
} // namespace
