// A scenario's units and drives, put in place as the simulated program does, reach the real core:
// the session takes in the units with the scenario's values, and a transmitter's drive, once the
// session asks for it, lists the scenario's recordings.
#include "app/AppCore.h"
#include "device/KnownDevice.h"
#include "simulated/ScenarioSetUp.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeFileCreationTime.h"
#include "support/fakes/FakeVolumeFinder.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/fixtures/TestWavFile.h"
#include "support/simulator/SimulatedHidBackend.h"

#include <gtest/gtest.h>

namespace
{
// One transmitter is plugged from the start, with a drive of two recordings: the first has no file
// name and is listed as REC00001, the second is named REC00042. The receiver is plugged only at
// 1000 ms.
const char* const scenarioText = R"({
    "units": [
        {"kind": "tx", "serial": "1A2B3C4D", "name": "Stage left", "firmware": "1.7.2", "battery": 64,
         "parameters": {"padOff": 1},
         "drive": [{"seconds": 2, "compressed": false, "created": "2024-03-14T10:15:00Z"},
                   {"file": "REC00042.UGG", "seconds": 1.5, "compressed": true, "created": "2024-03-15T08:00:00Z"}],
         "driveDelayMs": 150},
        {"kind": "rx", "serial": "5E6F7A8B", "plugAt": 1000}
    ]})";

class ScenarioSetUpTest : public ::testing::Test
{
protected:
    // The drives and their creation times are written first, then the units are added, then the
    // core takes every backend, so the core starts with units and files in place. A failed
    // assertion returns early and leaves test null.
    void SetUp() override
    {
        setSupportedProducts ({receiverProductId, transmitterProductId});
        ASSERT_TRUE (Scenario::parse (scenarioText, scenario).wasOk());

        auto times = std::make_unique<FakeFileCreationTime>();
        // writeDrives records the scenario's creation times in the fake, which then moves into the
        // core as its file creation time backend.
        ASSERT_TRUE (ScenarioSetUp::writeDrives (scenario, drives.getChildFile ("drives"), *times).wasOk());

        auto hid = std::make_unique<SimulatedHidBackend>();
        auto volumes = std::make_unique<FakeVolumeFinder>();
        // The returned map holds every unit of the scenario by serial, whether plugged or not.
        units = ScenarioSetUp::addUnits (scenario, *hid, *volumes, drives.getChildFile ("drives"));

        AppCore::Backends backends;
        backends.fileCreationTime = std::move (times);
        backends.hid = std::move (hid);
        backends.volumeFinder = std::move (volumes);
        test = std::make_unique<NullDeviceCore> (std::move (backends));
    }

    Scenario scenario;
    TestWavFile::TemporaryFolder drives;
    std::map<juce::String, SimulatedUnit*> units;
    std::unique_ptr<NullDeviceCore> test;
};
} // namespace

TEST_F (ScenarioSetUpTest, UnitsPluggedAtTheStartAreTakenInWithTheScenariosValues)
{
    auto& session = *test->core->session;
    ASSERT_EQ (units.size(), 2u);
    // The receiver's plugAt of 1000 ms keeps it unplugged here, so the session holds only the
    // transmitter.
    EXPECT_FALSE (units.at ("5E6F7A8B")->isPlugged());

    const auto ids = session.getOrderedDeviceIds();
    ASSERT_EQ (ids.size(), 1u);
    auto& tx = session.getDeviceSlot (ids[0]);
    EXPECT_EQ (tx.serialNumber, "1A2B3C4D");
    EXPECT_EQ (tx.version.toString(), "1.7.2");
    // The name and settings come with the session's first reading, the battery with the first poll.
    EXPECT_TRUE (MessagePump::runUntil ([&] { return tx.battery.get() != 0; }));
    EXPECT_EQ (tx.battery.get(), 64);
    EXPECT_EQ (tx.name.get(), "Stage left");
    EXPECT_EQ (tx.padOff.get(), 1);
}

TEST_F (ScenarioSetUpTest, ATransmittersDriveListsTheScenariosRecordings)
{
    auto& core = *test->core;
    auto& tx = core.session->getDeviceSlot (core.session->getOrderedDeviceIds().at (0));

    const auto asked = juce::Time::getMillisecondCounter();
    // Mounting asks for the drive. Its path appears no sooner than the unit's driveDelayMs of 150,
    // hence the lower bound below.
    tx.massStorageState.set (MassStorageState::Mounted);

    // The drive takes the scenario's time to show up.
    ASSERT_TRUE (MessagePump::runUntil ([&] { return tx.drivePath.get().isNotEmpty(); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - asked, 150u);
    // The drive is the subfolder named by the transmitter's serial.
    EXPECT_EQ (juce::File (tx.drivePath.get()), drives.getChildFile ("drives/1A2B3C4D"));

    bool listed = false;
    // A count of zero or more means a listing has arrived.
    core.contents->itemsChanged.connect ([&] (int count) { listed = count >= 0; });
    core.contents->folder.set (tx.drivePath.get());
    ASSERT_TRUE (MessagePump::runUntil ([&] { return listed; }));

    // Newest first, with what the scenario gave each.
    const auto& entries = core.contents->getEntries();
    ASSERT_EQ (entries.size(), 2u);
    EXPECT_EQ (entries[0].name, "REC00042");
    EXPECT_FALSE (entries[0].isUncompressed);
    // Each duration is allowed a tolerance given in frames at 48 kHz, wider for the compressed
    // recording.
    EXPECT_NEAR (entries[0].durationSeconds, 1.5, 3468.0 / 48000.0);
    // juce::Time counts months from zero and false means UTC, so this is the creation time the
    // scenario gave REC00042.
    EXPECT_EQ (entries[0].fileTimeMs, juce::Time (2024, 2, 15, 8, 0, 0, 0, false).toMilliseconds());
    EXPECT_EQ (entries[1].name, "REC00001");
    EXPECT_TRUE (entries[1].isUncompressed);
    EXPECT_NEAR (entries[1].durationSeconds, 2.0, 1360.0 / 48000.0);
    EXPECT_EQ (entries[1].fileTimeMs, juce::Time (2024, 2, 14, 10, 15, 0, 0, false).toMilliseconds());
}
