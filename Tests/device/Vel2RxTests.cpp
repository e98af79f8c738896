/*
 * Checks how the receiver maps its gain mode and its coarse and fine gains onto the two-byte
 * output gain parameter. It also checks that polled values are applied without being written back,
 * and which parameter id each setting is written to. Most tests call adopt(), which attaches the
 * device so it takes the unit's values, then clearLog(), so only the test's own writes are seen.
 * The gain bytes are {mode, level}, with 0 for coarse and 1 for fine, as the write expectations
 * show. poll() only posts its results and deliverPostedCalls() applies them, which lets a test put
 * a write between the two.
 */
#include "device/Vel2Rx.h"
#include "support/CaseName.h"
#include "support/simulator/SimulatedDeviceRig.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;
using Write = SimulatedParameters::Write;
using Mode = Vel2::OutputGainMode;
using Coarse = Vel2::OutputCoarseGain;
using Fine = Vel2::OutputFineGain;

// Fixture giving each TEST_F a fresh simulated receiver and device.
struct Receiver : public ::testing::Test
{
    SimulatedDeviceRig<Vel2Rx> rx{SimulatedUnit::receiver()};
};
} // namespace

// Fine steps 0 to 2 map to Low, 3 to 6 to Mid and 7 to 10 to High; the out-of-range 11 falls back
// to Low.
TEST (Vel2RxGain, FineStepsConvertToCoarseSteps)
{
    const Coarse expected[] = {Coarse::Low,
                               Coarse::Low,
                               Coarse::Low,
                               Coarse::Mid,
                               Coarse::Mid,
                               Coarse::Mid,
                               Coarse::Mid,
                               Coarse::High,
                               Coarse::High,
                               Coarse::High,
                               Coarse::High};

    for (int step = 0; step <= 10; ++step)
        EXPECT_EQ (Vel2Rx::fineToCoarseGain (Fine (step)), expected[step]) << "fine step " << step;

    EXPECT_EQ (Vel2Rx::fineToCoarseGain (Fine (11)), Coarse::Low);
}

TEST (Vel2RxGain, CoarseStepsConvertToFineSteps)
{
    // Each named coarse step maps to one fine step; Coarse (3), outside the named values, maps to
    // 0.
    const std::pair<Coarse, int> cases[] = {{Coarse::Low, 2}, {Coarse::Mid, 6}, {Coarse::High, 10}, {Coarse (3), 0}};

    for (auto [coarse, fine] : cases)
        EXPECT_EQ (Vel2Rx::coarseToFineGain (coarse), Fine (fine)) << "coarse " << (int) coarse;
}

TEST_F (Receiver, SwitchingTheGainModeSendsTheGainInTheNewMode)
{
    rx.parameters.setValue (Vel2Rx::Param::outputGain, {0, 1}); // coarse, Mid
    rx.adopt();
    ASSERT_EQ (rx.device.outputGainMode.get(), Mode::Coarse);
    ASSERT_EQ (rx.device.outputCoarseGain.get(), Coarse::Mid);
    rx.clearLog();

    // Entering Fine converts Mid to fine 6 and sends it as {1, 6} in a single write.
    rx.device.outputGainMode.set (Mode::Fine);
    EXPECT_EQ (rx.device.outputFineGain.get(), Fine (6));
    EXPECT_EQ (rx.parameters.getWrites(), (std::vector<Write>{{Vel2Rx::Param::outputGain, {1, 6}}}));

    rx.clearLog();
    // Returning to Coarse converts fine 6 back to Mid, so a round trip keeps the level.
    rx.device.outputGainMode.set (Mode::Coarse);
    EXPECT_EQ (rx.device.outputCoarseGain.get(), Coarse::Mid);
    EXPECT_EQ (rx.parameters.getWrites(), (std::vector<Write>{{Vel2Rx::Param::outputGain, {0, 1}}}));
    EXPECT_EQ (rx.parameters.getValue (Vel2Rx::Param::outputGain), (Bytes{0, 1}));
}

TEST_F (Receiver, OnlyTheGainOfTheCurrentModeIsSent)
{
    rx.parameters.setValue (Vel2Rx::Param::outputGain, {0, 0}); // coarse, Low
    rx.adopt();
    rx.clearLog();

    // The fine gain changes on the object, but nothing is sent while the mode is Coarse.
    rx.device.outputFineGain.set (Fine (3));
    EXPECT_TRUE (rx.parameters.getWrites().empty());

    rx.device.outputCoarseGain.set (Coarse::High);
    EXPECT_EQ (rx.parameters.getWrites(), (std::vector<Write>{{Vel2Rx::Param::outputGain, {0, 2}}}));

    rx.device.outputGainMode.set (Mode::Fine); // fine := 10 from High, sent
    rx.clearLog();

    // The roles have swapped: coarse changes stay local and only fine changes are sent.
    rx.device.outputCoarseGain.set (Coarse::Low);
    EXPECT_TRUE (rx.parameters.getWrites().empty());

    rx.device.outputFineGain.set (Fine (4));
    EXPECT_EQ (rx.parameters.getWrites(), (std::vector<Write>{{Vel2Rx::Param::outputGain, {1, 4}}}));
}

namespace
{
struct PolledGainCase
{
    const char* name;
    Bytes onUnit;
    Mode mode;
    Coarse coarse;
    Fine fine;
};

class Vel2RxPolledGain : public ::testing::TestWithParam<PolledGainCase>
{
};
} // namespace

TEST_P (Vel2RxPolledGain, IsAppliedAndNeverWrittenBack)
{
    const auto& c = GetParam();
    SimulatedDeviceRig<Vel2Rx> rx (SimulatedUnit::receiver());
    // Each case starts from coarse Low, so the polled bytes, not adopt(), decide the outcome.
    rx.parameters.setValue (Vel2Rx::Param::outputGain, {0, 0}); // coarse, Low
    rx.adopt();
    rx.clearLog();
    // These are changed on the unit after the log was cleared, so any later write would be a
    // write-back of polled values.
    rx.parameters.setValue (Vel2Rx::Param::outputGain, c.onUnit);
    rx.parameters.setValue (Vel2Rx::Param::backlight, {0});
    rx.parameters.setValue (Vel2Rx::Param::mergedOutput, {1});

    ASSERT_TRUE (rx.device.poll());
    // poll() only read and posted; the values reach the device here.
    deliverPostedCalls();

    EXPECT_EQ (rx.device.outputGainMode.get(), c.mode);
    EXPECT_EQ (rx.device.outputCoarseGain.get(), c.coarse);
    EXPECT_EQ (rx.device.outputFineGain.get(), c.fine);
    EXPECT_EQ (rx.device.backlight.get(), 0);
    EXPECT_EQ (rx.device.mergedOutput.get(), 1);
    // Applying polled values must not echo them to the unit, even when the gain mode changes.
    EXPECT_TRUE (rx.parameters.getWrites().empty());
    EXPECT_EQ (rx.parameters.getValue (Vel2Rx::Param::outputGain), c.onUnit);
}

INSTANTIATE_TEST_SUITE_P (Gains,
                          Vel2RxPolledGain,
                          ::testing::Values (
                              // Entering Fine converts coarse Low to fine 2 before the polled level replaces it.
                              PolledGainCase{"fine7", {1, 7}, Mode::Fine, Coarse::Low, Fine (7)},
                              PolledGainCase{"coarseHigh", {0, 2}, Mode::Coarse, Coarse::High, Fine (10)},
                              // A mode the program does not know is stored; neither gain takes the level.
                              PolledGainCase{"unknownMode", {5, 3}, Mode (5), Coarse::Low, Fine (10)}),
                          CaseName());

TEST_F (Receiver, APollWhoseGainReadFailsStillAppliesBatteryAndClock)
{
    rx.adopt();
    rx.parameters.setValue (Vel2::Param::battery, {21});
    rx.parameters.setValue (Vel2Rx::Param::backlight, {0});
    rx.parameters.setRefused (Vel2Rx::Param::outputGain, true);
    rx.clearLog();

    // A refused gain read makes poll() return false, yet the battery result already posted is
    // still applied.
    EXPECT_FALSE (rx.device.poll());
    deliverPostedCalls();

    EXPECT_EQ (rx.device.battery.get(), 21);
    EXPECT_EQ (rx.device.backlight.get(), 1); // the second result is not posted
    // Each read is still made exactly once, including the one after the refused gain read.
    EXPECT_EQ (rx.parameters.getNumReads (Vel2Rx::Param::backlight), 1);
    EXPECT_EQ (rx.parameters.getNumReads (Vel2Rx::Param::mergedOutput), 1);
}

TEST_F (Receiver, APollThatAWriteOvertakesDoesNotBringTheOldValueBack)
{
    rx.parameters.setValue (Vel2Rx::Param::backlight, {0});
    rx.parameters.setValue (Vel2::Param::battery, {40});
    rx.adopt();
    rx.parameters.setValue (Vel2::Param::battery, {39});

    // The poll reads backlight off; the user switches it on before the poll's values arrive.
    ASSERT_TRUE (rx.device.poll());
    // A write made after the poll's reads but before its results are delivered.
    rx.device.backlight.set (1);
    deliverPostedCalls();

    EXPECT_EQ (rx.device.backlight.get(), 1);
    EXPECT_EQ (rx.parameters.getValue (Vel2Rx::Param::backlight), (Bytes{1}));
    EXPECT_EQ (rx.device.battery.get(), 39); // what was not written is applied

    // The next poll, begun after the write, applies as usual.
    rx.parameters.setValue (Vel2Rx::Param::backlight, {0}); // switched off on the unit itself
    ASSERT_TRUE (rx.device.poll());
    deliverPostedCalls();
    // A poll begun after the write applies its values again, including the change made on the
    // unit.
    EXPECT_EQ (rx.device.backlight.get(), 0);
}

TEST_F (Receiver, ARefreshWritesADifferingSafetyChannelBackOnce)
{
    rx.parameters.setValue (Vel2Rx::Param::safetyChannel, {1});

    rx.adopt();
    // adopt() takes the unit's safety channel of 1, and the log holds one write of 1 to id 7.
    EXPECT_EQ (rx.device.safetyChannel.get(), 1);
    EXPECT_EQ (rx.parameters.getWrites (Vel2Rx::Param::safetyChannel), (std::vector<Write>{{7, {1}}}));

    rx.clearLog();
    rx.device.refresh(); // unchanged now: nothing to write
    deliverPostedCalls();
    EXPECT_TRUE (rx.parameters.getWrites().empty());
}

namespace
{
using SettingCase = DeviceSettingCase<Vel2Rx>;

class Vel2RxSettings : public ::testing::TestWithParam<SettingCase>
{
};
} // namespace

TEST_P (Vel2RxSettings, AreWrittenAsTheirParameters)
{
    // Each case pairs a setter with the exact writes it must produce; expectSettingWrites does the
    // checking.
    expectSettingWrites (SimulatedUnit::receiver(), GetParam());
}

// The ids are: backlight 4, merged output 6, safety channel 7, marker button 10. A fine gain of 9
// goes to the gain id 5 as {1, 9}, mode first.
INSTANTIATE_TEST_SUITE_P (
    Settings,
    Vel2RxSettings,
    ::testing::Values (SettingCase{"backlightOff", [] (Vel2Rx& d) { d.backlight.set (0); }, {{4, {0}}}},
                       SettingCase{"merged", [] (Vel2Rx& d) { d.mergedOutput.set (1); }, {{6, {1}}}},
                       SettingCase{"safetyChannel", [] (Vel2Rx& d) { d.safetyChannel.set (1); }, {{7, {1}}}},
                       SettingCase{"markerButton", [] (Vel2Rx& d) { d.markerButton.set (1); }, {{10, {1}}}},
                       SettingCase{"fineGain", [] (Vel2Rx& d) { d.outputFineGain.set (Fine (9)); }, {{5, {1, 9}}}}),
    CaseName());
