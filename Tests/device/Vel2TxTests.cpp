/*
 * Tests the transmitter device object on a simulated unit, using the rig's parameter log to see
 * which values reach the unit. Each test shapes the unit's parameters, calls adopt() for the first
 * refresh, and often clears the log before acting, so only later writes are compared. The tests
 * cover the write-back on first refresh, the rule that always-record keeps recording and
 * uncompressed recording on, what a refused read skips, a two-way binding, a pulse, and how single
 * settings are encoded.
 */
#include "device/Vel2Tx.h"
#include "support/CaseName.h"
#include "support/simulator/SimulatedDeviceRig.h"

#include <gtest/gtest.h>

namespace
{
using Write = SimulatedParameters::Write;
using Writes = std::vector<Write>;
using Param = Vel2Tx::Param;

struct Transmitter : public ::testing::Test
{
    // A fresh transmitter rig for each test, so values and logs never carry over between tests.
    SimulatedDeviceRig<Vel2Tx> tx{SimulatedUnit::transmitter()};
};
} // namespace

TEST_F (Transmitter, TheFirstRefreshWritesBackEachSettingThatDifferedFromTheObject)
{
    // The object starts with recording 1, uncompressed 0, always-record 1, bright LEDs, pad on,
    // button with a function, no marker button and no name.
    tx.parameters.setText (Param::name, "Desk");
    tx.parameters.setValue (Param::markerButton, {1});
    tx.parameters.setValue (Param::alwaysRecord, {0});
    tx.parameters.setValue (Param::recording, {0});
    tx.parameters.setValue (Param::uncompressedRecording, {1});
    tx.parameters.setValue (Param::padOff, {1});

    // The first refresh reads every parameter and finds that each one set above differs from the
    // object.
    tx.adopt();

    // The name is written as 25 bytes: the four letters, then zeros from the array's zero fill.
    juce::uint8 desk[25] = {'D', 'e', 's', 'k'};
    // The writes come in the order listed here and carry the unit's values, not the object's
    // defaults, and the object takes the same values.
    const Writes expected{{Param::name, std::vector<juce::uint8> (desk, desk + 25)},
                          {Param::markerButton, {1}},
                          {Param::alwaysRecord, {0}},
                          {Param::recording, {0}},
                          {Param::uncompressedRecording, {1}},
                          {Param::padOff, {1}}};
    EXPECT_EQ (tx.parameters.getWrites(), expected);
    EXPECT_EQ (tx.device.name.get(), "Desk");
    EXPECT_EQ (tx.device.alwaysRecord.get(), 0);
    EXPECT_EQ (tx.device.recording.get(), 0);
    EXPECT_EQ (tx.device.uncompressedRecording.get(), 1);
    EXPECT_EQ (tx.device.padOff.get(), 1);
    // The LED brightness was never set on the unit, and the object still reads Bright.
    EXPECT_EQ (tx.device.ledsBrightness.get(), Vel2::LEDsBrightnessType::Bright);
}

TEST_F (Transmitter, ARefreshThatFindsAlwaysRecordOnMakesTheUnitRecordUncompressed)
{
    tx.parameters.setValue (Param::alwaysRecord, {1});
    tx.parameters.setValue (Param::recording, {0});
    tx.parameters.setValue (Param::uncompressedRecording, {0});

    tx.adopt();

    // Recording 0 and uncompressed 0 are read with always-record 1, so both are forced to 1 on the
    // object and on the unit.
    EXPECT_EQ (tx.device.recording.get(), 1);
    EXPECT_EQ (tx.device.uncompressedRecording.get(), 1);
    EXPECT_EQ (tx.parameters.getByte (Param::recording), 1);
    EXPECT_EQ (tx.parameters.getByte (Param::uncompressedRecording), 1);
}

TEST_F (Transmitter, ARefreshWhoseAlwaysRecordReadFailsDoesNotReadRecording)
{
    tx.parameters.setRefused (Param::alwaysRecord, true);
    tx.parameters.setValue (Param::recording, {0});

    tx.adopt();

    EXPECT_EQ (tx.parameters.getNumReads (Param::alwaysRecord), 1);
    EXPECT_EQ (tx.parameters.getNumReads (Param::recording), 0);
    // Recording is never read, so the object keeps its starting value of 1.
    EXPECT_EQ (tx.device.recording.get(), 1);
    EXPECT_EQ (tx.parameters.getNumReads (Param::uncompressedRecording), 1); // the refresh goes on
    EXPECT_EQ (tx.parameters.getNumReads (Param::padOff), 1);
}

namespace
{
// One case of the always-record rule: which property the user sets to 0, the writes that follow,
// and the value both ends settle on.
struct AlwaysRecordCase
{
    const char* name;
    juce::uint8 alwaysRecord;
    bool changeRecording; // else uncompressed recording
    Writes expected;
    juce::uint8 finalValue;
};

class Vel2TxAlwaysRecord : public ::testing::TestWithParam<AlwaysRecordCase>
{
};
} // namespace

// With always-record on, a 0 is written and then undone by a 1, and the slot hears the 1 back.
// With it off, only the 0 is written.
TEST_P (Vel2TxAlwaysRecord, HoldsRecordingOnlyWhileOnEvenThroughATwoWayBinding)
{
    const auto& c = GetParam();
    SimulatedDeviceRig<Vel2Tx> tx (SimulatedUnit::transmitter());
    tx.parameters.setValue (Param::alwaysRecord, {c.alwaysRecord});
    tx.adopt();
    ASSERT_EQ (tx.device.recording.get(), 1);
    ASSERT_EQ (tx.device.uncompressedRecording.get(), 1);

    // The slot the user interface changes, bound both ways as the session binds it.
    auto& property = c.changeRecording ? tx.device.recording : tx.device.uncompressedRecording;
    Property<juce::uint8> slot;
    slot.bindTo (property);
    // Each side pushes its changes to the other, so the forced 1 has to travel back to the slot.
    property.bindTo (slot);
    // Clears the log of the refresh's writes, so only the writes caused by slot.set are compared.
    tx.clearLog();

    slot.set (0);

    EXPECT_EQ (slot.get(), c.finalValue);
    EXPECT_EQ (property.get(), c.finalValue);
    EXPECT_EQ (tx.parameters.getWrites(), c.expected);
    EXPECT_EQ (tx.parameters.getByte (c.changeRecording ? Param::recording : Param::uncompressedRecording),
               c.finalValue);

    // Unbinds so the property does not stay bound to slot, which is destroyed before tx at the end
    // of the test.
    property.unbind();
}

INSTANTIATE_TEST_SUITE_P (
    Rule,
    Vel2TxAlwaysRecord,
    ::testing::Values (
        AlwaysRecordCase{"recordingWhileOn", 1, true, {{Param::recording, {0}}, {Param::recording, {1}}}, 1},
        AlwaysRecordCase{"uncompressedWhileOn",
                         1,
                         false,
                         {{Param::uncompressedRecording, {0}}, {Param::uncompressedRecording, {1}}},
                         1},
        AlwaysRecordCase{"recordingWhileOff", 0, true, {{Param::recording, {0}}}, 0},
        AlwaysRecordCase{"uncompressedWhileOff", 0, false, {{Param::uncompressedRecording, {0}}}, 0}),
    CaseName());

TEST_F (Transmitter, SwitchingAlwaysRecordOnTurnsRecordingAndUncompressedOn)
{
    tx.parameters.setValue (Param::alwaysRecord, {0});
    tx.parameters.setValue (Param::recording, {0});
    tx.parameters.setValue (Param::uncompressedRecording, {0});
    tx.adopt();
    tx.clearLog();

    tx.device.alwaysRecord.set (1);

    // The order matters: always-record is written first, then recording, then uncompressed.
    EXPECT_EQ (tx.parameters.getWrites(),
               (Writes{{Param::alwaysRecord, {1}}, {Param::recording, {1}}, {Param::uncompressedRecording, {1}}}));
}

TEST_F (Transmitter, APulseWritesOneThenZero)
{
    tx.adopt();
    tx.clearLog();

    tx.device.pulse.set (true);
    tx.device.pulse.set (false);

    // Each set makes its own write, so a pulse appears as two entries.
    EXPECT_EQ (tx.parameters.getWrites(), (Writes{{Param::pulse, {1}}, {Param::pulse, {0}}}));
}

namespace
{
using SettingCase = DeviceSettingCase<Vel2Tx>;

class Vel2TxSettings : public ::testing::TestWithParam<SettingCase>
{
};
} // namespace

TEST_P (Vel2TxSettings, AreWrittenAsTheirParameters)
{
    expectSettingWrites (SimulatedUnit::transmitter(), GetParam());
}

INSTANTIATE_TEST_SUITE_P (
    Settings,
    Vel2TxSettings,
    ::testing::Values (
        SettingCase{"buttonNone", [] (Vel2Tx& d) { d.buttonNone.set (1); }, {{Param::buttonNone, {1}}}},
        SettingCase{"ledsMid",
                    [] (Vel2Tx& d) { d.ledsBrightness.set (Vel2::LEDsBrightnessType::Mid); },
                    {{Param::ledsBrightness, {0xFE}}}},
        SettingCase{"padOff", [] (Vel2Tx& d) { d.padOff.set (1); }, {{Param::padOff, {1}}}},
        SettingCase{"alwaysRecordOff", [] (Vel2Tx& d) { d.alwaysRecord.set (0); }, {{Param::alwaysRecord, {0}}}},
        SettingCase{"markerButtonOff", [] (Vel2Tx& d) { d.markerButton.set (0); }, {{Param::markerButton, {0}}}},
        SettingCase{"clock", [] (Vel2Tx& d) { d.clock.set (0x01020304u); }, {{Param::clock, {4, 3, 2, 1}}}}),
    CaseName());
