#include "device/Vel2Tx.h"
#include "device/ZelkCorvaneSession.h"
#include "support/CaseName.h"
#include "support/PostedCalls.h"
#include "support/fakes/FakeVolumeFinder.h"
#include "support/simulator/BusyPoller.h"
#include "support/simulator/SimulatedFirmware.h"
#include "support/simulator/SimulatedHidRig.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
VEL2FirmwareUpdater::Options simulatedUnitsOnly()
{
    VEL2FirmwareUpdater::Options options;
    options.unitsAreSimulated = true;
    return options;
}

/** The real session on simulated units, with a manual clock for the storage timing. */
struct SessionRig
{
    SessionRig() { start(); }

    ~SessionRig()
    {
        session.reset();
        background.stopThread (2000);
    }

    void start()
    {
        session = std::make_unique<ZelkCorvaneSession> (rig.devices, updater, formatter, volumes, rig.clock);
        session->devicesChanged.connect ([this] (bool) { ++devicesChanged; });
        session->updateRequired.connect ([this] (bool) { ++updateRequired; });
    }

    /** Plugs a unit in and lets the transport announce it. */
    SimulatedUnit& plug (const SimulatedUnit::Settings& settings)
    {
        auto& unit = rig.addUnit (settings);
        deliverPostedCalls();
        return unit;
    }

    DeviceSlot& slotOf (const SimulatedUnit& unit) { return session->getDeviceSlot (SimulatedHidRig::idOf (unit)); }

    SimulatedHidRig rig;
    juce::TimeSliceThread background{"Session test background"};
    VEL2FirmwareUpdater updater{rig.devices, simulatedUnitsOnly()};
    Vel2DiskFormatter formatter{rig.devices, background, rig.clock};
    FakeVolumeFinder volumes{rig.clock};
    std::unique_ptr<ZelkCorvaneSession> session;
    int devicesChanged = 0;
    int updateRequired = 0;
};

SimulatedUnit::Settings transmitter (const char* serial)
{
    return SimulatedUnit::transmitter (serial);
}

SimulatedUnit::Settings receiver (const char* serial)
{
    return SimulatedUnit::receiver (serial);
}
} // namespace

TEST (ZelkCorvaneSession, FillsSlotsInPlugOrderAndListsTransmittersFirst)
{
    SessionRig s;
    auto& rx = s.plug (receiver ("0000AAAA"));
    auto& txB = s.plug (transmitter ("0000BBBB"));
    auto& txA = s.plug (transmitter ("0000CCCC"));

    const int rxId = SimulatedHidRig::idOf (rx), bId = SimulatedHidRig::idOf (txB), aId = SimulatedHidRig::idOf (txA);
    EXPECT_EQ (s.devicesChanged, 3);
    EXPECT_EQ (s.session->getDeviceSlot (rxId).type.get(), Vel2::DeviceKind::Receiver);
    EXPECT_EQ (s.session->getDeviceSlot (bId).type.get(), Vel2::DeviceKind::Transmitter);
    EXPECT_TRUE (s.session->getDeviceSlot (aId).present.get());
    EXPECT_EQ (s.session->getDeviceSlot (aId).serialNumber, "0000CCCC");

    // Slots fill in announcement order: the receiver's slot comes first in memory.
    EXPECT_LT (&s.session->getDeviceSlot (rxId), &s.session->getDeviceSlot (bId));
    EXPECT_LT (&s.session->getDeviceSlot (bId), &s.session->getDeviceSlot (aId));

    const std::vector<int> expected{std::min (aId, bId), std::max (aId, bId), rxId};
    EXPECT_EQ (s.session->getOrderedDeviceIds(), expected);
}

TEST (ZelkCorvaneSession, SlotsMirrorTheUnitBothWays)
{
    SessionRig s;
    auto& tx = s.plug (transmitter ("1A2B3C4D"));
    SimulatedParameters parameters (tx);
    auto& slot = s.slotOf (tx);

    // The interface's change reaches the unit through the device object.
    slot.padOff.set (1);
    EXPECT_EQ (parameters.getByte (Vel2Tx::Param::padOff), 1);
    EXPECT_EQ (slot.device->hidId.get(), SimulatedHidRig::idOf (tx));

    // The unit's name arrives in the slot through the device object.
    parameters.setText (3, "Stage left");
    slot.device->refresh();
    EXPECT_EQ (slot.name.get(), "Stage left");
}

TEST (ZelkCorvaneSession, ExcludedUnitsAreLeftAloneAndExcludingReleasesOnce)
{
    SessionRig s;
    auto& tx = s.plug (transmitter ("1A2B3C4D"));
    const auto id = SimulatedHidRig::idOf (tx);
    ASSERT_TRUE (s.session->getDeviceSlot (id).present.get());

    s.devicesChanged = 0;
    s.session->excludedIds.set ({id});
    EXPECT_EQ (s.devicesChanged, 1);
    EXPECT_EQ (s.session->getDeviceSlot (id).hidId, -1); // the shared empty slot now

    s.session->scanDevices();
    EXPECT_EQ (s.session->getDeviceSlot (id).hidId, -1);
    EXPECT_EQ (s.devicesChanged, 1);
}

TEST (ZelkCorvaneSession, ReleaseKeepsTheSerialAndDropsTheListenersOfTheListedSignals)
{
    SessionRig s;
    auto& rx = s.plug (receiver ("5E6F7A8B"));
    auto* slot = &s.slotOf (rx);
    int calls = 0;
    slot->backlight.changed.connect ([&] (juce::uint8) { ++calls; });
    slot->present.changed.connect ([&] (bool) { ++calls; });

    rx.unplug();
    s.rig.devices.rescan();
    EXPECT_FALSE (slot->present.get());
    EXPECT_EQ (slot->hidId, -1);
    EXPECT_EQ (slot->serialNumber, "5E6F7A8B");
    EXPECT_EQ (slot->device, nullptr);

    slot->backlight.set (1);
    slot->present.set (true);
    EXPECT_EQ (calls, 0);
}

// A screen keeps the connection to the slot it listened to. Looking the slot up again by the old
// id would find the shared empty slot once the unit has gone, and leave the listener on the real
// slot for the next unit (ids are per Signal, so the empty slot's callback 1 would go instead).
TEST (ZelkCorvaneSession, AScopedListenerLetsGoOfTheSlotItListenedTo)
{
    using Kinds = std::vector<int>; // Vel2::DeviceKind values, readable in failures
    constexpr int none = (int) Vel2::DeviceKind::None, transmitterKind = (int) Vel2::DeviceKind::Transmitter;
    SessionRig s;
    auto& first = s.plug (transmitter ("0000AAAA"));
    auto& slot = s.slotOf (first);
    auto& empty = s.session->getDeviceSlot (-1);

    struct Screen
    {
        Kinds& heard;
        ScopedConnection type;
    };

    Kinds heardByScreen, heardByOthers, heardOnEmptySlot;
    auto screen = std::make_unique<Screen> (Screen{heardByScreen, {}});
    screen->type = slot.type.changed.connectScoped ([screen = screen.get()] (Vel2::DeviceKind k)
                                                    { screen->heard.push_back ((int) k); });
    slot.type.changed.connect ([&] (Vel2::DeviceKind k) { heardByOthers.push_back ((int) k); });
    empty.type.changed.connect ([&] (Vel2::DeviceKind k) { heardOnEmptySlot.push_back ((int) k); });

    first.unplug();
    s.rig.devices.rescan();
    screen.reset(); // the screen closes because its unit left

    auto& second = s.plug (transmitter ("0000BBBB"));
    ASSERT_EQ (&s.slotOf (second), &slot) << "the second unit takes the freed slot";

    EXPECT_EQ (heardByScreen, Kinds{none});
    EXPECT_EQ (heardByOthers, Kinds ({none, transmitterKind}));
    EXPECT_EQ (slot.type.changed.getNumCallbacks(), 1);
    EXPECT_EQ (empty.type.changed.getNumCallbacks(), 1);
    EXPECT_TRUE (heardOnEmptySlot.empty());
}

TEST (ZelkCorvaneSession, SuspendedUnitsWaitUntilTheSuspensionEnds)
{
    SessionRig s;
    auto& first = s.plug (receiver ("00000001"));
    s.session->suspended.set (true);
    auto& second = s.plug (transmitter ("00000002"));
    EXPECT_FALSE (s.slotOf (second).present.get());

    auto* firstDevice = s.slotOf (first).device.get();
    s.session->suspended.set (false);
    EXPECT_TRUE (s.slotOf (second).present.get());
    EXPECT_EQ (s.slotOf (first).device.get(), firstDevice); // untouched
}

TEST (ZelkCorvaneSession, FirmwareTestDecidesWhoIsTakenIntoUse)
{
    struct Case
    {
        const char* name;
        juce::uint16 release;
        juce::uint8 answer8, answer6;
        bool silent8, silent6;
        bool taken;
    };

    for (const auto& c : {Case{"below 1.6.8", 0x0167, 1, 0, false, false, false},
                          Case{"'8' answers 0", 0x0168, 0, 0, false, false, false},
                          Case{"'8' fails", 0x0168, 1, 0, true, false, false},
                          Case{"'6' answers non-zero", 0x0168, 1, 1, false, false, false},
                          Case{"'6' fails", 0x0168, 1, 0, false, true, false},
                          Case{"healthy", 0x0168, 1, 0, false, false, true}})
    {
        SessionRig s;
        auto settings = transmitter ("1A2B3C4D");
        settings.releaseNumber = c.release;
        auto& unit = s.rig.simulator.addUnit (settings);
        SimulatedFirmware::setQueryAnswers (unit, c.answer8, c.answer6);
        SimulatedFirmware::Faults faults;
        if (c.silent8)
            faults.silent.insert ('8');
        if (c.silent6)
            faults.silent.insert ('6');
        SimulatedFirmware::setFaults (unit, faults);

        s.rig.devices.rescan();
        EXPECT_EQ (s.slotOf (unit).present.get(), c.taken) << c.name;
        EXPECT_EQ (s.updateRequired, c.taken ? 0 : 1) << c.name;

        // Every announcement repeats the test; a unit in use keeps its slot.
        s.session->scanDevices();
        EXPECT_EQ (s.updateRequired, c.taken ? 0 : 2) << c.name;
        EXPECT_EQ (s.slotOf (unit).present.get(), c.taken) << c.name;
    }
}

TEST (ZelkCorvaneSession, APollCannotSwallowTheFirmwareQueryReplies)
{
    SessionRig s;
    auto& tx = s.plug (transmitter ("1A2B3C4D"));
    ASSERT_TRUE (s.slotOf (tx).present.get());

    // The unit's own device object polls without pause while the session repeats the firmware
    // test: a poll that read the query's reply would drop it and make the unit look broken.
    {
        BusyPoller poller (*s.slotOf (tx).device, tx);
        BusyPoller::repeatFor300ms ([&] { s.session->scanDevices(); });
    }

    deliverPostedCalls();
    EXPECT_EQ (s.updateRequired, 0);
}

TEST (ZelkCorvaneSession, PendingUnitsKeepTheirSlotWhileAway)
{
    SessionRig s;
    auto& tx = s.plug (transmitter ("1A2B3C4D"));
    const auto id = SimulatedHidRig::idOf (tx);
    auto& slot = s.slotOf (tx);

    s.updater.hidId.set (id);
    s.updater.started.emit ({}); // the updater has the unit
    EXPECT_EQ (slot.device->hidId.get(), -1);
    EXPECT_TRUE (slot.away.get());

    tx.unplug();
    s.rig.devices.rescan();
    EXPECT_TRUE (slot.present.get());
    EXPECT_EQ (slot.hidId, id);

    tx.plug();
    s.rig.devices.rescan();
    s.updater.finished.emit ({});
    EXPECT_EQ (slot.device->hidId.get(), id);
    EXPECT_FALSE (slot.away.get());
    EXPECT_EQ (s.devicesChanged, 1);
}

TEST (ZelkCorvaneSession, MinusOneIsNeverASlot)
{
    SessionRig s;
    s.plug (receiver ("00000001"));
    auto& empty = s.session->getDeviceSlot (-1);
    EXPECT_EQ (empty.type.get(), Vel2::DeviceKind::None);
    EXPECT_EQ (empty.hidId, -1);
    EXPECT_EQ (empty.ledsBrightness.get(), Vel2::LEDsBrightnessType::Bright);
    EXPECT_EQ (empty.alwaysRecord.get(), 1);
    EXPECT_EQ (&s.session->getDeviceSlot (12345), &empty);

    // A job that ended without ever taking a unit resyncs nothing.
    s.devicesChanged = 0;
    s.session->resync (-1);
    s.updater.finished.emit ({});
    s.formatter.finished.emit ({});
    s.session->excludedIds.set ({-1});
    EXPECT_EQ (s.devicesChanged, 0);
}

TEST (ZelkCorvaneSession, AThirtyFirstUnitIsIgnored)
{
    SessionRig s;
    for (int i = 0; i < ZelkCorvaneSession::numSlots; ++i)
        s.rig.simulator.addUnit (receiver (juce::String::toHexString (0x10000000 + i).toUpperCase().toRawUTF8()));
    s.rig.devices.rescan();
    EXPECT_EQ ((int) s.session->getOrderedDeviceIds().size(), ZelkCorvaneSession::numSlots);

    auto& extra = s.plug (transmitter ("FFFFFFFF"));
    EXPECT_FALSE (s.slotOf (extra).present.get());
    EXPECT_EQ ((int) s.session->getOrderedDeviceIds().size(), ZelkCorvaneSession::numSlots);
}

TEST (ZelkCorvaneSession, ClockIsTheComputersLocalTime)
{
    const auto* previous = std::getenv ("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv ("TZ", "<+02>-2", 1);
    ::tzset();

    // 2026-06-01 10:00:00 UTC is 12:00 on a computer at UTC+2.
    const std::time_t tenUtc = 1780308000;
    EXPECT_EQ (ZelkCorvaneSession::toLocalClock (tenUtc), (juce::uint32) (tenUtc + 2 * 3600));

    SessionRig s;
    auto& tx = s.plug (transmitter ("1A2B3C4D"));
    SimulatedParameters parameters (tx);
    const auto writes = parameters.getWrites (1);
    ASSERT_FALSE (writes.empty());
    const auto& v = writes.back().value;
    const auto sent =
        (juce::uint32) v[0] | ((juce::uint32) v[1] << 8) | ((juce::uint32) v[2] << 16) | ((juce::uint32) v[3] << 24);
    EXPECT_NEAR ((double) sent, (double) (std::time (nullptr) + 2 * 3600), 5.0);

    if (previous != nullptr)
        ::setenv ("TZ", saved.c_str(), 1);
    else
        ::unsetenv ("TZ");
    ::tzset();
}

namespace
{
/** What happened to a transmitter's storage request, tick by tick on the manual clock. */
struct MountTimeline
{
    int driveFoundAt = -1;
    int errorAt = -1;
    int slotClearedAt = -1;
    int endedAt = -1;
    /** Whether the slot was away exactly while the request waited: no write could reach the unit. */
    bool awayWhileWaiting = true;
};

struct MountCase
{
    const char* name;
    const char* serial;
    int leaveUsbForMs;
    int driveDelayMs; // -1: no drive ever
    MountTimeline expected;
    bool deviceAttachedAtEnd;
};

class SessionMount : public ::testing::TestWithParam<MountCase>
{
};

/** Sets how the transmitter shows its drive (driveDelayMs -1: never) and starts the transport's
    own rescans on the same clock: started first, each comes before the tick of the request at the
    same moment. The rescans go on while the returned ticker lives. */
std::unique_ptr<MillisecondClock::Ticker>
prepareDrive (SessionRig& s, SimulatedUnit& tx, int leaveUsbForMs, int driveDelayMs, const juce::File& folder)
{
    tx.withState<SimulatedStorage> (
        [&] (SimulatedStorage& storage)
        {
            storage.volumes = driveDelayMs >= 0 ? &s.volumes : nullptr;
            storage.folder = folder;
            storage.leaveUsbForMs = leaveUsbForMs;
            storage.driveDelayMs = driveDelayMs;
        });

    auto rescans = s.rig.clock.createTicker ([&s] { s.rig.devices.rescan(); });
    rescans->start (500);
    return rescans;
}

MountTimeline runMount (SessionRig& s, SimulatedUnit& tx, const MountCase& c, const juce::File& folder)
{
    const auto rescans = prepareDrive (s, tx, c.leaveUsbForMs, c.driveDelayMs, folder);

    auto& slot = s.slotOf (tx);
    slot.massStorageState.set (MassStorageState::Mounted);

    MountTimeline seen;
    seen.awayWhileWaiting = slot.away.get();

    for (int t = 500; t <= 20000 && s.session->isWaitingForDrive (0); t += 500)
    {
        s.rig.clock.advance (500);
        seen.awayWhileWaiting = seen.awayWhileWaiting && slot.away.get() == s.session->isWaitingForDrive (0);

        if (seen.driveFoundAt < 0 && slot.drivePath.get().isNotEmpty())
            seen.driveFoundAt = t;
        if (seen.errorAt < 0 && slot.massStorageState.get() == MassStorageState::Error)
            seen.errorAt = t;
        if (seen.slotClearedAt < 0 && !slot.present.get())
            seen.slotClearedAt = t;
        if (!s.session->isWaitingForDrive (0))
            seen.endedAt = t;
    }
    return seen;
}
} // namespace

TEST_P (SessionMount, Timeline)
{
    const auto& c = GetParam();
    SessionRig s;
    auto& tx = s.plug (transmitter (c.serial));
    auto& slot = s.slotOf (tx);
    const auto id = SimulatedHidRig::idOf (tx);
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TXDRIVE");

    const auto seen = runMount (s, tx, c, folder);

    EXPECT_EQ (seen.driveFoundAt, c.expected.driveFoundAt);
    EXPECT_EQ (seen.errorAt, c.expected.errorAt);
    EXPECT_EQ (seen.slotClearedAt, c.expected.slotClearedAt);
    EXPECT_EQ (seen.endedAt, c.expected.endedAt);
    EXPECT_TRUE (seen.awayWhileWaiting);

    const bool found = c.expected.driveFoundAt >= 0 && c.expected.errorAt < 0 && c.expected.slotClearedAt < 0;
    EXPECT_EQ (slot.drivePath.get(), found ? folder.getFullPathName() : juce::String());
    if (c.deviceAttachedAtEnd)
    {
        ASSERT_NE (slot.device, nullptr);
        EXPECT_EQ (slot.device->hidId.get(), id);
    }
    else
    {
        EXPECT_EQ (slot.hidId, -1);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Storage,
    SessionMount,
    ::testing::Values (
        // Searching starts 2 s after the unit is first seen (0.5 s): 2.5 s finds nothing, 3 s finds it.
        MountCase{"foundAt3s", "1A2B3C4D", 0, 3000, {3000, -1, -1, 3000}, true},
        MountCase{"neverFound", "1A2B3C4D", 0, -1, {-1, 13000, -1, 13000}, true},
        // Found on the tick at 13 s: that tick ends as an error, which clears the path again.
        MountCase{"foundAt13sIsAnError", "1A2B3C4D", 0, 13000, {-1, 13000, -1, 13000}, true},
        MountCase{"goneAndNeverBack", "1A2B3C4D", 60000, -1, {-1, -1, 5000, 5000}, false},
        MountCase{"driveShownButUnitNeverBack", "1A2B3C4D", 60000, 0, {500, -1, 5000, 5000}, false},
        // The drive's serial text has no leading zero, so it can never match "0A2B3C4D".
        MountCase{"leadingZeroNeverMatches", "0A2B3C4D", 0, 0, {-1, 13000, -1, 13000}, true},
        MountCase{"lowerCaseNeverMatches", "1a2b3c4d", 0, 0, {-1, 13000, -1, 13000}, true},
        // Away for 1.5 s while the drive shows up at 1 s: the drive is kept and the slot waits.
        MountCase{"foundWhileTheUnitIsAway", "1A2B3C4D", 1500, 1000, {1000, -1, -1, 1500}, true},
        // Away for 2.5 s, drive at 3 s: seen again at 2.5 s, searched from 4.5 s.
        MountCase{"backAfterASwitch", "1A2B3C4D", 2500, 3000, {4500, -1, -1, 4500}, true}),
    CaseName());

namespace
{
struct NameWhileAwayCase
{
    const char* name;
    int leaveUsbForMs;
    bool unitBackInTime;
};

class SessionNameWhileAway : public ::testing::TestWithParam<NameWhileAwayCase>
{
};
} // namespace

// A name given while the transmitter is away for its drive cannot reach it then: it is written
// when the unit is back, and the unit's old name does not come back over it. A unit away so long
// that it counts as unplugged takes nothing.
TEST_P (SessionNameWhileAway, ReachesTheUnitWhenItIsBack)
{
    const auto& c = GetParam();
    SessionRig s;
    auto& tx = s.plug (transmitter ("1A2B3C4D"));
    SimulatedParameters parameters (tx);
    parameters.setText (Vel2::Param::name, "Stage left");
    auto& slot = s.slotOf (tx);
    slot.device->refresh();
    const auto writesBefore = parameters.getWrites (Vel2::Param::name).size();
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("TXDRIVE");
    const auto rescans = prepareDrive (s, tx, c.leaveUsbForMs, 1000, folder);

    slot.massStorageState.set (MassStorageState::Mounted);
    ASSERT_TRUE (slot.away.get());
    slot.name.set ("Main stage");
    EXPECT_EQ (parameters.getWrites (Vel2::Param::name).size(), writesBefore); // nothing could reach it yet

    for (int t = 0; t < 8000; t += 500)
        s.rig.clock.advance (500);

    const auto written = parameters.getWrites (Vel2::Param::name);

    if (c.unitBackInTime)
    {
        ASSERT_FALSE (slot.away.get());
        ASSERT_EQ (written.size(), writesBefore + 1);
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) written.back().value.data()), "Main stage");
        EXPECT_EQ (slot.name.get(), "Main stage");
    }
    else
    {
        EXPECT_FALSE (slot.present.get());
        EXPECT_EQ (written.size(), writesBefore);
    }
}

INSTANTIATE_TEST_SUITE_P (Storage,
                          SessionNameWhileAway,
                          ::testing::Values (NameWhileAwayCase{"backAfterASwitch", 1500, true},
                                             NameWhileAwayCase{"neverBack", 60000, false}),
                          CaseName());

TEST (ZelkCorvaneSession, AFormattedTransmitterIsAskedForItsDriveAgain)
{
    SessionRig s;
    auto& tx = s.plug (transmitter ("1A2B3C4D"));
    const auto id = SimulatedHidRig::idOf (tx);
    auto& slot = s.slotOf (tx);
    slot.massStorageState.set (MassStorageState::Mounted);

    s.formatter.hidId.set (id);
    s.formatter.started.emit (Vel2DiskFormatter::State::CheckDevice);
    EXPECT_EQ (slot.device->hidId.get(), -1);
    s.formatter.finished.emit (Vel2DiskFormatter::State::Done);

    const auto requests = tx.withState<SimulatedStorage> ([] (SimulatedStorage& storage) { return storage.requests; });
    EXPECT_EQ (requests, std::vector<bool> ({true, true}));
    EXPECT_TRUE (s.session->isWaitingForDrive (0));
}

TEST (ZelkCorvaneSession, ShutdownTellsAShowingTransmitterToStop)
{
    SessionRig s;
    auto& tx = s.plug (transmitter ("1A2B3C4D"));
    MountCase c{"found", "1A2B3C4D", 0, 0, {}, true};
    runMount (s, tx, c, juce::File::getSpecialLocation (juce::File::tempDirectory));
    ASSERT_TRUE (s.slotOf (tx).drivePath.get().isNotEmpty());

    s.session.reset();

    const auto requests = tx.withState<SimulatedStorage> ([] (SimulatedStorage& storage) { return storage.requests; });
    EXPECT_EQ (requests, std::vector<bool> ({true, false}));
}

TEST (ZelkCorvaneSession, AReceiverSlotIgnoresStorageRequests)
{
    SessionRig s;
    auto& rx = s.plug (receiver ("5E6F7A8B"));
    s.slotOf (rx).massStorageState.set (MassStorageState::Mounted);
    EXPECT_FALSE (s.session->isWaitingForDrive (0));
    EXPECT_EQ (s.slotOf (rx).device->hidId.get(), SimulatedHidRig::idOf (rx));
}
