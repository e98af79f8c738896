/*
 * Tests behaviour shared by both device kinds: decoding and sending the unit name, reading and
 * setting the clock, and failed polls. It also covers the timing of single transfers, the kind
 * taken from the product id with polling and connections, and dropping posted poll results of a
 * deleted device. Most tests build a SimulatedDeviceRig whose adopt() attaches and refreshes the
 * device, then inspect the simulated parameters' values and write log. Elapsed times are read from
 * the rig's clock, so the transfer bounds can be tight, down to exactly zero.
 */
#include "device/Vel2Rx.h"
#include "device/Vel2Tx.h"
#include "support/CaseName.h"
#include "support/simulator/SimulatedDeviceRig.h"

#include <gtest/gtest.h>

namespace
{
using Bytes = std::vector<juce::uint8>;
using Write = SimulatedParameters::Write;

// Joins the parts, then zero-pads or cuts the result to Vel2::maxValueSize; for example, {"Mic"},
// {0} gives M, i, c followed by zeros.
Bytes nameBytes (std::initializer_list<Bytes> parts)
{
    Bytes bytes;

    for (const auto& part : parts)
        bytes.insert (bytes.end(), part.begin(), part.end());

    bytes.resize (Vel2::maxValueSize, 0);
    return bytes;
}

// Only the characters, without the terminating zero; nameBytes adds any padding.
Bytes ascii (const char* text)
{
    return Bytes (text, text + std::strlen (text));
}

Bytes repeated (int count, juce::uint8 byte)
{
    return Bytes ((std::size_t) count, byte);
}

struct NameCase
{
    const char* name;
    Bytes onUnit;
    juce::String expected;
    bool writtenBack; // when the object held another name before the refresh
};

class Vel2NameDecoding : public ::testing::TestWithParam<NameCase>
{
};
} // namespace

TEST_P (Vel2NameDecoding, ReadsTheNameAndNeverOverwritesOneItCannotShow)
{
    const auto& c = GetParam();
    SimulatedDeviceRig<Vel2Tx> tx (SimulatedUnit::transmitter());
    tx.parameters.setValue (Vel2::Param::name, c.onUnit);
    tx.device.name.set ("Old name"); // not attached yet: nothing is sent

    tx.adopt();

    EXPECT_EQ (tx.device.name.get(), c.expected);
    // One write-back for a name read cleanly. There is none for a name decoded to empty from
    // unreadable bytes, or one too long to send.
    EXPECT_EQ (tx.parameters.getWrites (Vel2::Param::name).size(), c.writtenBack ? 1u : 0u);
    // A refresh sends a name it read back to the unit (see the transmitter's first refresh), which
    // tidies what follows the terminator; a name it cannot show stays as it was.
    EXPECT_EQ (tx.parameters.getValue (Vel2::Param::name),
               c.writtenBack ? nameBytes ({ascii (c.expected.toRawUTF8())}) : c.onUnit);

    // Starts from a sentinel, so the check shows readStringParameter really assigned the decoded
    // name, even an empty one.
    juce::String direct = "unchanged";
    ASSERT_TRUE (tx.device.readStringParameter (direct, Vel2::Param::name));
    EXPECT_EQ (direct, c.expected);
}

// Names end at the first zero. A filler of 0x0F or 0xFF, or any byte of 0x80 or above before the
// zero (even valid UTF-8), decodes to empty. Such bytes after the zero are ignored.
INSTANTIATE_TEST_SUITE_P (
    Names,
    Vel2NameDecoding,
    ::testing::Values (NameCase{"plain", nameBytes ({ascii ("Stage left")}), "Stage left", true},
                       NameCase{"unsetFiller", nameBytes ({repeated (24, 0x0F)}), "", false},
                       NameCase{"unsetFillerWithoutZero", repeated (25, 0x0F), "", false},
                       NameCase{"factoryUnset", nameBytes ({repeated (24, 0xFF)}), "", false},
                       NameCase{"highByteBeforeZero", nameBytes ({ascii ("Mic"), {0x80}, ascii ("x")}), "", false},
                       NameCase{"utf8BeforeZero", nameBytes ({ascii ("Mikr"), {0xC3, 0xB3}}), "", false},
                       NameCase{"highByteAfterZero", nameBytes ({ascii ("Mic"), {0}, {0xFF, 0x90}}), "Mic", true},
                       // Taken whole, but too long to be sent back.
                       NameCase{"noZeroIn25", ascii ("ABCDEFGHIJKLMNOPQRSTUVWXY"), "ABCDEFGHIJKLMNOPQRSTUVWXY", false},
                       NameCase{"empty", nameBytes ({}), "", true}),
    CaseName());

namespace
{
struct NameWriteCase
{
    const char* name;
    juce::String unitName;
    bool sent;
};

class Vel2NameWriting : public ::testing::TestWithParam<NameWriteCase>
{
};
} // namespace

TEST_P (Vel2NameWriting, SendsNamesShorterThan25Utf8Bytes)
{
    const auto& c = GetParam();
    SimulatedDeviceRig<Vel2Rx> rx (SimulatedUnit::receiver());
    rx.adopt();
    rx.clearLog();

    rx.device.name.set (c.unitName);

    EXPECT_EQ (rx.device.name.get(), c.unitName); // kept either way
    const auto writes = rx.parameters.getWrites (Vel2::Param::name);

    if (c.sent)
    {
        // The expected write is the name's UTF-8 bytes, zero-padded to Vel2::maxValueSize.
        Bytes expected (c.unitName.toRawUTF8(), c.unitName.toRawUTF8() + c.unitName.getNumBytesAsUTF8());
        expected.resize (Vel2::maxValueSize, 0);
        ASSERT_EQ (writes.size(), 1u);
        EXPECT_EQ (writes[0].value, expected);
    }
    else
    {
        EXPECT_TRUE (writes.empty());
    }
}

// The limit counts UTF-8 bytes, not characters. 24 letters, or 12 two-byte sequences, are sent. 25
// letters, or one letter plus 12 two-byte sequences (25 bytes), are not. An empty name is sent as
// all zeros.
INSTANTIATE_TEST_SUITE_P (
    Names,
    Vel2NameWriting,
    ::testing::Values (
        NameWriteCase{"ascii24", "ABCDEFGHIJKLMNOPQRSTUVWX", true},
        NameWriteCase{"ascii25", "ABCDEFGHIJKLMNOPQRSTUVWXY", false},
        NameWriteCase{
            "utf8In24Bytes",
            juce::String::fromUTF8 (
                "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
            true},
        NameWriteCase{
            "utf8In25Bytes",
            juce::String::fromUTF8 (
                "a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"),
            false},
        NameWriteCase{"empty", "", true}),
    CaseName());

TEST (Vel2Clock, APolledClockIsAppliedWithoutBeingSentBack)
{
    SimulatedDeviceRig<Vel2Tx> tx (SimulatedUnit::transmitter());
    tx.parameters.setValue (Vel2::Param::clock, {0x40, 0x42, 0x0F, 0x00}); // 1000000 s
    // The clock moves 3000 ms before adopt, and the value read is 1000003, three seconds past the
    // stored time.
    tx.rig.clock.advance (3000);

    tx.adopt(); // the refresh polls

    EXPECT_EQ (tx.device.clock.get(), 1000003u);
    EXPECT_EQ (tx.device.battery.get(), tx.parameters.getByte (Vel2::Param::battery));
    // The polled time is not echoed back to the unit.
    EXPECT_TRUE (tx.parameters.getWrites (Vel2::Param::clock).empty());

    tx.device.clock.set (1700000000u);

    const auto writes = tx.parameters.getWrites (Vel2::Param::clock);
    ASSERT_EQ (writes.size(), 1u);
    // Written low byte first: 0x6553F100 is 1700000000.
    EXPECT_EQ (writes[0].value, (Bytes{0x00, 0xF1, 0x53, 0x65}));
    EXPECT_EQ (tx.parameters.getClock(), 1700000000u);
}

TEST (Vel2Clock, AClockSetWhileAPollIsUnderWayIsNotTurnedBack)
{
    SimulatedDeviceRig<Vel2Tx> tx (SimulatedUnit::transmitter());
    tx.parameters.setValue (Vel2::Param::clock, {0x40, 0x42, 0x0F, 0x00}); // 1000000 s
    tx.adopt();

    ASSERT_TRUE (tx.device.poll()); // reads the old time
    // The set falls between the poll's read and the delivery of its result.
    tx.device.clock.set (1700000000u);
    deliverPostedCalls();

    // The posted old time overwrites neither the newer value on the device nor the one on the
    // unit.
    EXPECT_EQ (tx.device.clock.get(), 1700000000u);
    EXPECT_EQ (tx.parameters.getClock(), 1700000000u);
}

namespace
{
struct FailedPollCase
{
    const char* name;
    juce::uint8 refused;
};

class Vel2FailedPoll : public ::testing::TestWithParam<FailedPollCase>
{
};
} // namespace

TEST_P (Vel2FailedPoll, MakesBothReadsAndAppliesNeither)
{
    SimulatedDeviceRig<Vel2Tx> tx (SimulatedUnit::transmitter());
    tx.adopt();
    tx.parameters.setValue (Vel2::Param::battery, {12});
    tx.parameters.setValue (Vel2::Param::clock, {1, 2, 3, 4});
    // Refusing either of the two reads makes the whole poll fail.
    tx.parameters.setRefused (GetParam().refused, true);
    const auto battery = tx.device.battery.get();
    const auto clock = tx.device.clock.get();
    tx.clearLog();

    EXPECT_FALSE (tx.device.poll());
    deliverPostedCalls();

    // Both reads are still made once, and neither result reaches the device, so battery and clock
    // are applied together or not at all.
    EXPECT_EQ (tx.parameters.getNumReads (Vel2::Param::battery), 1);
    EXPECT_EQ (tx.parameters.getNumReads (Vel2::Param::clock), 1);
    EXPECT_EQ (tx.device.battery.get(), battery);
    EXPECT_EQ (tx.device.clock.get(), clock);
}

INSTANTIATE_TEST_SUITE_P (Polls,
                          Vel2FailedPoll,
                          ::testing::Values (FailedPollCase{"battery", Vel2::Param::battery},
                                             FailedPollCase{"clock", Vel2::Param::clock}),
                          CaseName());

namespace
{
// How the simulated unit treats the single backlight transfer each case makes.
enum class UnitState
{
    answers,
    refuses,
    silent,
    late,
    tooLate,
    writeFails,
    unplugged
};

struct TransferCase
{
    const char* name;
    UnitState state;
    bool isSet;
    bool succeeds;
    // Bounds, in the rig clock's milliseconds, on how long the transfer took.
    juce::uint32 minElapsed;
    juce::uint32 maxElapsed;
};

class Vel2Transfers : public ::testing::TestWithParam<TransferCase>
{
};
} // namespace

TEST_P (Vel2Transfers, WaitOnlyForAUnitThatTookTheRequest)
{
    const auto& c = GetParam();
    SimulatedDeviceRig<Vel2Rx> rx (SimulatedUnit::receiver());
    rx.adopt();
    rx.parameters.setValue (Vel2Rx::Param::backlight, {1});

    auto faults = rx.unit.getFaults();

    switch (c.state)
    {
        case UnitState::answers:
            break;
        case UnitState::refuses:
            rx.parameters.setRefused (Vel2Rx::Param::backlight, true);
            break;
        case UnitState::silent:
            rx.parameters.setSilent (Vel2Rx::Param::backlight, true);
            break;
        case UnitState::late:
            faults.replyDelayMs = 1000;
            break;
        case UnitState::tooLate:
            faults.replyDelayMs = 3000;
            break;
        case UnitState::writeFails:
            faults.writeFails = true;
            break;
        case UnitState::unplugged:
            rx.unit.unplug();
            break;
    }

    // Faults are copied, changed in the switch and set back once, so the fields a case does not
    // touch keep their values.
    rx.unit.setFaults (faults);
    const auto start = rx.rig.clock.getMilliseconds();
    // 0x55 differs from the unit's value of 1, so an output left untouched is visible.
    juce::uint8 value = 0x55;
    const bool result = c.isSet ? rx.device.setParameter (Vel2Rx::Param::backlight, &value, 1)
                                : rx.device.getParameter (Vel2Rx::Param::backlight, &value, 1);
    const auto elapsed = rx.rig.clock.getMilliseconds() - start;

    EXPECT_EQ (result, c.succeeds);
    EXPECT_GE (elapsed, c.minElapsed);
    EXPECT_LE (elapsed, c.maxElapsed);

    if (!c.isSet)
    {
        EXPECT_EQ (value, c.succeeds ? 1 : 0x55); // a failed read leaves the output alone
    }
}

// Worked bounds: a silent unit fails at 2000 ms. A reply after 1000 ms succeeds at 1000 ms, and
// one after 3000 ms fails at 2000 ms. A failed write or an unplugged unit returns without waiting.
INSTANTIATE_TEST_SUITE_P (Units,
                          Vel2Transfers,
                          // A read waits up to 2000 ms for a report, and the reply wait is tested before each read.
                          ::testing::Values (TransferCase{"setAnswered", UnitState::answers, true, true, 0, 5},
                                             TransferCase{"getAnswered", UnitState::answers, false, true, 0, 5},
                                             TransferCase{"setRefused", UnitState::refuses, true, false, 0, 5},
                                             TransferCase{"getRefused", UnitState::refuses, false, false, 0, 5},
                                             TransferCase{"setSilent", UnitState::silent, true, false, 2000, 2010},
                                             TransferCase{"getSilent", UnitState::silent, false, false, 2000, 2010},
                                             TransferCase{"getLate", UnitState::late, false, true, 1000, 1010},
                                             TransferCase{"getTooLate", UnitState::tooLate, false, false, 2000, 2010},
                                             TransferCase{"setWriteFails", UnitState::writeFails, true, false, 0, 0},
                                             TransferCase{"getWriteFails", UnitState::writeFails, false, false, 0, 0},
                                             TransferCase{"setUnplugged", UnitState::unplugged, true, false, 0, 0},
                                             TransferCase{"getUnplugged", UnitState::unplugged, false, false, 0, 0}),
                          CaseName());

TEST (Vel2Transfers, ARefreshAfterTheUnitLeftDoesNotHoldTheMessageThread)
{
    SimulatedDeviceRig<Vel2Tx> tx (SimulatedUnit::transmitter());
    tx.adopt();
    tx.unit.unplug();
    const auto start = tx.rig.clock.getMilliseconds();

    tx.rig.devices.rescan(); // announces the removal: the device refreshes (about ten reads)

    // Each failing read returns at once instead of waiting its 2000 ms, so the whole refresh stays
    // under 10 ms.
    EXPECT_LT (tx.rig.clock.getMilliseconds() - start, 10u);
}

namespace
{
struct KindCase
{
    const char* name;
    SimulatedUnit::Settings settings;
    Vel2::DeviceKind expected;
};

class Vel2Kinds : public ::testing::TestWithParam<KindCase>
{
};
} // namespace

TEST_P (Vel2Kinds, FollowTheProductIdAndDecideWhetherToPoll)
{
    const auto& c = GetParam();
    SimulatedDeviceRig<Vel2> unit (c.settings);
    unit.device.pollingEnabled.set (true);

    // The kind comes from the product id even before any device is attached.
    EXPECT_EQ (Vel2::getDeviceKind (unit.rig.devices, unit.getId()), c.expected);
    EXPECT_FALSE (unit.device.isTimerRunning()); // no unit yet

    unit.adopt();
    const bool known = c.expected != Vel2::DeviceKind::None;
    EXPECT_EQ (unit.device.getKind(), c.expected);
    EXPECT_EQ (unit.device.isTimerRunning(), known);
    // Adopting a known kind opens one connection and, with polling enabled, starts the timer.
    EXPECT_EQ (unit.unit.getNumOpenConnections(), known ? 1 : 0);

    // While a unit is attached, the timer follows pollingEnabled both ways.
    unit.device.pollingEnabled.set (false);
    EXPECT_FALSE (unit.device.isTimerRunning());

    unit.device.pollingEnabled.set (true);
    EXPECT_EQ (unit.device.isTimerRunning(), known);

    // Clearing the id drops the kind to None, stops the timer and closes the connection.
    unit.device.hidId.set (-1);
    EXPECT_EQ (unit.device.getKind(), Vel2::DeviceKind::None);
    EXPECT_FALSE (unit.device.isTimerRunning());
    EXPECT_EQ (unit.unit.getNumOpenConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Products,
    Vel2Kinds,
    ::testing::Values (KindCase{"receiver", SimulatedUnit::receiver(), Vel2::DeviceKind::Receiver},
                       KindCase{"transmitter", SimulatedUnit::transmitter(), Vel2::DeviceKind::Transmitter}),
    CaseName());

TEST (Vel2Kinds, AnIdTheTransportDoesNotKnowIsNone)
{
    SimulatedHidRig rig;
    Vel2 device (rig.devices);
    device.pollingEnabled.set (true);
    // An id the transport never listed gives None and no timer, even with polling enabled.
    device.hidId.set (12345);

    EXPECT_EQ (device.getKind(), Vel2::DeviceKind::None);
    EXPECT_FALSE (device.isTimerRunning());
}

TEST (Vel2Posting, APollResultForADeletedDeviceIsDropped)
{
    SimulatedDeviceRig<Vel2Rx> rx (SimulatedUnit::receiver());
    rx.adopt();
    rx.parameters.setValue (Vel2::Param::battery, {33});
    rx.parameters.setValue (Vel2Rx::Param::backlight, {0});

    // A second device on the same unit, deleted while its poll results are still queued.
    auto doomed = std::make_unique<Vel2Rx> (rx.rig.devices);
    doomed->hidId.set (rx.getId());
    // Delivers whatever was posted before the polls, so only the two polls' results are queued
    // below.
    deliverPostedCalls();
    ASSERT_TRUE (doomed->poll());
    ASSERT_TRUE (rx.device.poll());
    doomed.reset(); // its two posted results are still queued

    deliverPostedCalls();

    // The surviving device still gets its own results: battery 33 and backlight off.
    EXPECT_EQ (rx.device.battery.get(), 33);
    EXPECT_EQ (rx.device.backlight.get(), 0);
}
