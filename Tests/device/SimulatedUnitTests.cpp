/*
 * Tests the simulated HID units and backend that the device tests talk to. A report written
 * through HidDevices goes to a handler picked by report id and command. A unit's own handler comes
 * before the shared table, which static registrations fill, and in the shared table a command's
 * handler comes before its report-wide one. Replies come back through readReport. Further tests
 * cover per-unit handler state kept through withState, the bounded input queue, unplug and timed
 * reboots on the rig's clock, injected faults, use from a second thread, and how
 * SimulatedHidBackend lists units.
 */
#include "device/KnownDevice.h"
#include "support/simulator/SimulatedHidRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// A handler of the shared table, as a protocol's own file would add it.
constexpr juce::uint8 testReport = 0x7E;

// Registered at static initialisation, so every simulated unit in this binary answers command 0x10
// on testReport by echoing the argument byte.
const SimulatedHandlerRegistration sharedEcho{
    testReport, 0x10, [] (SimulatedUnit& unit, const SimulatedRequest& request) {
        unit.queueReply (request.reportId, {0x10, request.payload[1]});
    }};

// The report-wide entry answers any other command on testReport with that command and 'R'.
const SimulatedHandlerRegistration sharedReportWide{testReport,
                                                    [] (SimulatedUnit& unit, const SimulatedRequest& request) {
                                                        unit.queueReply (request.reportId, {request.getCommand(), 'R'});
                                                    }};

/** Counts the requests a unit served, kept where handlers keep what a unit remembers. */
struct RequestCounter
{
    // Stored inside the unit through withState, so the count carries over from one request to the
    // next and the test can read it.
    int served = 0;
};

class SimulatedUnitTest : public ::testing::Test
{
protected:
    // Members initialise in declaration order, and unit and open both depend on rig, so rig must
    // stay declared first; open keeps the unit's connection open for the whole test.
    SimulatedUnitTest()
        : unit (rig.addUnit (SimulatedUnit::transmitter())), id (SimulatedHidRig::idOf (unit)),
          open (std::make_unique<HidDevices::ScopedOpen> (rig.devices, id))
    {
    }

    /** Writes [command, argument] as report `reportId` and returns the reply's first two bytes, or {} on no reply. */
    std::vector<juce::uint8> ask (juce::uint8 reportId, juce::uint8 command, juce::uint8 argument = 0)
    {
        const juce::uint8 request[] = {command, argument};

        // A write that fails gives the same empty result as a reply that never comes.
        if (!rig.devices.writeReport (id, reportId, request, sizeof (request)))
            return {};

        juce::uint8 reply[8] = {};
        // waitForReply is given the command and a 250 ms limit; no reply within that limit counts
        // as silence.
        if (!waitForReply (command, reply, sizeof (reply), id, rig.devices, 250))
            return {};

        return {reply[0], reply[1]};
    }

    SimulatedHidRig rig;
    SimulatedUnit& unit;
    int id;
    std::unique_ptr<HidDevices::ScopedOpen> open;
};

TEST_F (SimulatedUnitTest, ARequestGoesToItsCommandsHandlerThenToItsReportsThenNowhere)
{
    // Worked cases: command 0x10 with 0x42 is echoed as {0x10, 0x42}, command 0x11 falls through
    // to the report-wide entry, and the next report id has no handler at all.
    EXPECT_EQ (ask (testReport, 0x10, 0x42), (std::vector<juce::uint8>{0x10, 0x42}));
    EXPECT_EQ (ask (testReport, 0x11), (std::vector<juce::uint8>{0x11, 'R'}));
    EXPECT_EQ (ask (testReport + 1, 0x10), std::vector<juce::uint8>{}) << "no handler: the unit stays silent";
    // The unanswered write is logged too, so the count is three.
    EXPECT_EQ (unit.getWrittenReports().size(), 3u) << "every report reaches the unit's log";
}

TEST_F (SimulatedUnitTest, AUnitsOwnHandlerComesBeforeTheSharedOne)
{
    unit.setHandler (testReport,
                     0x10,
                     [] (SimulatedUnit& u, const SimulatedRequest& request) {
                         u.queueReply (request.reportId, {0x10, 'U'});
                     });

    EXPECT_EQ (ask (testReport, 0x10), (std::vector<juce::uint8>{0x10, 'U'}));

    // The second unit has no override, so it still reaches the shared echo and returns its
    // argument, 0x05.
    auto& other = rig.addUnit (SimulatedUnit::receiver());
    HidDevices::ScopedOpen otherOpen (rig.devices, SimulatedHidRig::idOf (other));
    const juce::uint8 request[] = {0x10, 0x05};
    ASSERT_TRUE (rig.devices.writeReport (SimulatedHidRig::idOf (other), testReport, request, sizeof (request)));
    juce::uint8 reply[2] = {};
    ASSERT_TRUE (waitForReply (0x10, reply, 2, SimulatedHidRig::idOf (other), rig.devices, 250));
    EXPECT_EQ (reply[1], 0x05) << "other units keep the shared handler";
}

TEST_F (SimulatedUnitTest, HandlersKeepStateAcrossRequestsAndTestsCanReadIt)
{
    unit.setReportHandler (3,
                           [] (SimulatedUnit& u, const SimulatedRequest& request)
                           {
                               // withState returns the lambda's result, so the first request is
                               // answered with 1 and the second with 2.
                               const auto served = u.withState<RequestCounter> ([] (RequestCounter& counter)
                                                                                { return ++counter.served; });
                               u.queueReply (request.reportId, {request.getCommand(), (juce::uint8) served});
                           });

    EXPECT_EQ (ask (3, 0x01), (std::vector<juce::uint8>{0x01, 1}));
    EXPECT_EQ (ask (3, 0x02), (std::vector<juce::uint8>{0x02, 2}));
    EXPECT_EQ (unit.withState<RequestCounter> ([] (RequestCounter& counter) { return counter.served; }), 2);
}

TEST_F (SimulatedUnitTest, TheInputQueueDropsNewReportsWhenFull)
{
    // 70 reports go into a queue that holds 64, so the last 6 are dropped and the report holding 0
    // is still the first one read.
    for (int i = 0; i < 70; ++i)
        unit.queueInputReport (1, {(juce::uint8) i});

    EXPECT_EQ (unit.getNumQueuedReports(), 64);
    EXPECT_EQ (unit.getNumDroppedReports(), 6);

    juce::uint8 first = 0xFF;
    ASSERT_TRUE (rig.devices.readReport (id, &first, 1));
    EXPECT_EQ (first, 0) << "the oldest report is read first";
}

TEST_F (SimulatedUnitTest, UnplugEndsOpenConnectionsAndDropsUnreadReports)
{
    unit.queueInputReport (1, {1});
    // Unplugging empties the queue and clears the path.
    unit.unplug();
    EXPECT_EQ (unit.getNumQueuedReports(), 0);
    EXPECT_EQ (unit.getPath(), "");

    juce::uint8 data = 0;
    const auto start = rig.clock.getMilliseconds();
    EXPECT_FALSE (rig.devices.readReport (id, &data, 1));
    // The failed read must not wait on the clock at all.
    EXPECT_EQ (rig.clock.getMilliseconds(), start) << "a read on a gone unit fails at once";

    unit.plug();
    // plug makes the unit present again, but the connection opened before the unplug is not
    // revived.
    EXPECT_FALSE (rig.devices.writeReport (id, 1, &data, 1)) << "the old connection stays dead after a replug";
}

TEST_F (SimulatedUnitTest, AUnitThatRebootsComesBackWhenTheClockSaysSo)
{
    // The 'R' handler takes the unit away for 1500 ms of the rig's clock.
    unit.setHandler (1, 'R', [] (SimulatedUnit& u, const SimulatedRequest&) { u.unplugFor (1500); });
    const juce::uint8 reboot[] = {'R'};
    ASSERT_TRUE (rig.devices.writeReport (id, 1, reboot, 1));

    rig.devices.rescan();
    EXPECT_TRUE (rig.devices.getDeviceIds().empty());

    // At 1499 ms the unit is still gone; one more millisecond brings it back under its old id.
    rig.clock.advance (1499);
    rig.devices.rescan();
    EXPECT_TRUE (rig.devices.getDeviceIds().empty());

    rig.clock.advance (1);
    rig.devices.rescan();
    EXPECT_EQ (rig.devices.getDeviceIds(), std::vector<int>{id});
    EXPECT_TRUE (unit.isPlugged());
}

TEST_F (SimulatedUnitTest, WrongFirstByteAndStrayReportsShapeTheQueue)
{
    SimulatedUnit::Faults faults;
    faults.wrongFirstByte = true;
    faults.strayReportsBeforeReply = 2;
    // The unit sends two stray reports before each reply and inverts the reply's first byte, so
    // the reads give the two strays and then ~0x4A.
    unit.setFaults (faults);
    unit.queueReply (1, {0x4A, 'A'});

    std::vector<juce::uint8> firstBytes;
    juce::uint8 data[2];

    // Checking the queue first stops the loop once it is empty, so no read waits for a report that
    // will never come.
    while (unit.getNumQueuedReports() > 0 && rig.devices.readReport (id, data, 2))
        firstBytes.push_back (data[0]);

    EXPECT_EQ (firstBytes, (std::vector<juce::uint8>{0xEE, 0xEE, (juce::uint8) ~0x4A}));
}

TEST_F (SimulatedUnitTest, AUnitIsPolledFromAThreadWhileTheTestActsOnIt)
{
    // A poller thread writes and waits for replies in a loop, while the main thread keeps changing
    // faults and reading the log, so the unit is used from two threads at once.
    unit.setHandler (9,
                     0x30,
                     [] (SimulatedUnit& u, const SimulatedRequest& request)
                     {
                         u.withState<RequestCounter> ([] (RequestCounter& counter) { ++counter.served; });
                         u.queueReply (request.reportId, {0x30, 'A'});
                     });
    std::atomic<bool> stop{false};

    std::thread poller (
        [&]
        {
            while (!stop)
            {
                const juce::uint8 request[] = {0x30};
                juce::uint8 reply[2];
                if (rig.devices.writeReport (id, 9, request, 1))
                    waitForReply (0x30, reply, 2, id, rig.devices, 250);
            }
        });

    const auto served = [this] { return unit.withState<RequestCounter> ([] (RequestCounter& c) { return c.served; }); };
    // A real-time limit of 10 s, because the poller runs on the real clock.
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;

    for (int i = 0; served() < 100 && juce::Time::getMillisecondCounter() < giveUpAt; ++i)
    {
        SimulatedUnit::Faults faults;
        // Across iterations the stray count cycles through 0, 1 and 2, and every seventh iteration
        // gets no reply, so some of the poller's waits fail.
        faults.strayReportsBeforeReply = i % 3;
        faults.noReply = i % 7 == 0;
        unit.setFaults (faults);
        // The result is discarded; the call only reads the log while the poller writes to it.
        unit.getWrittenReports();
        std::this_thread::yield();
    }

    stop = true;
    poller.join();
    EXPECT_GE (served(), 100);
}

TEST (SimulatedHidBackend, ListsPluggedUnitsByNodeAndHonoursTheFilter)
{
    SimulatedHidBackend bus;
    auto& a = bus.addUnit (SimulatedUnit::transmitter ("A"));
    auto& b = bus.addUnit (SimulatedUnit::receiver ("B"));
    // A is unplugged, so only B and C are listed. The test expects C, which was added after the
    // unplug, first and at sim/hidraw0, ahead of B.
    a.unplug();
    auto& c = bus.addUnit (SimulatedUnit::receiver ("C"));

    const auto all = bus.enumerate ([] (juce::uint16, juce::uint16) { return true; });
    ASSERT_EQ (all.size(), 2u);
    EXPECT_EQ (all[0].serialNumber, "C");
    EXPECT_EQ (all[0].path, "sim/hidraw0");
    EXPECT_EQ (all[1].path, b.getPath());
    EXPECT_EQ (all[1].releaseNumber, std::optional<juce::uint16> (0x0168));

    // The filter receives the vendor and product ids, and no listed unit passes a check for
    // product 0x1E.
    const auto none = bus.enumerate ([] (juce::uint16, juce::uint16 productId) { return productId == 0x1E; });
    EXPECT_TRUE (none.empty());
    // An unplugged unit's path does not open, while a plugged unit's path does.
    EXPECT_EQ (bus.open (a.getPath()), nullptr);
    EXPECT_NE (bus.open (c.getPath()), nullptr);
}
} // namespace
