/*
 * Drives HidDevices against a simulated rig of HID units and checks several behaviours: what each
 * rescan announces, which ids it keeps, how opens and closes are counted, how reports are padded,
 * read and timed, and how waitForReply picks out its reply. Announcements records the deviceAdded
 * and deviceRemoved signals as '+' and '-' pairs. Its take hands the pairs over and clears the
 * list, so a test drains it before the step it checks. rig.addUnit plugs a unit in and rescans, as
 * the announcement right after it shows. rig.simulator.addUnit only plugs the unit in, so a rescan
 * must follow. Apart from the last test, time is read from rig.clock, not from the wall clock.
 */
#include "device/HidDevices.h"
#include "device/KnownDevice.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/simulator/SimulatedHidRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** Every announcement of a HidDevices, in order: +id for an arrival, -id for a departure. */
struct Announcements
{
    // The lambdas capture this, which is why the connection ids are kept here and used by the
    // destructor.
    explicit Announcements (HidDevices& watched) : devices (watched)
    {
        addedId = devices.deviceAdded.connect ([this] (int id) { events.push_back ({'+', id}); });
        removedId = devices.deviceRemoved.connect ([this] (int id) { events.push_back ({'-', id}); });
    }

    // Disconnecting first means no later signal reaches a destroyed events vector. In the fixture,
    // rig is declared first, so it outlives this member.
    ~Announcements()
    {
        devices.deviceAdded.disconnect (addedId);
        devices.deviceRemoved.disconnect (removedId);
    }

    // Returns the events since the last take and leaves the list empty, so each check sees only
    // what the step just before it caused.
    std::vector<std::pair<char, int>> take() { return std::exchange (events, {}); }

    HidDevices& devices;
    std::vector<std::pair<char, int>> events;
    // Stays -1 until connect returns; these ids are the only way to disconnect.
    int addedId = -1;
    int removedId = -1;
};

using Events = std::vector<std::pair<char, int>>;

class HidDevicesTest : public ::testing::Test
{
protected:
    // The supported rows outlive a single test and a test may narrow them, so both products are
    // set again before every test.
    void SetUp() override { setSupportedProducts ({receiverProductId, transmitterProductId}); }

    SimulatedHidRig rig;
    // Members are built in declaration order, so rig exists before this reference to its devices
    // is taken.
    Announcements announced{rig.devices};
};

TEST_F (HidDevicesTest, AnnouncesANewUnitWithWhatSysfsTellsOfIt)
{
    auto& tx = rig.addUnit (SimulatedUnit::transmitter ("1A2B3C4D"));
    const auto id = SimulatedHidRig::idOf (tx);

    // One arrival for the new unit, whose info joins the known-device name and packaged version
    // with the serial and node path of the simulated unit.
    EXPECT_EQ (announced.take(), (Events{{'+', id}}));
    const auto info = rig.devices.getDeviceInfo (id);
    ASSERT_TRUE (info.has_value());
    EXPECT_EQ (info->productName, "Vel2 TX");
    EXPECT_EQ (info->serialNumber, "1A2B3C4D");
    EXPECT_EQ (info->version, (FirmwareVersion{1, 6, 8}));
    EXPECT_EQ (info->path, tx.getPath());
    EXPECT_EQ (info->productId, transmitterProductId);
    EXPECT_FALSE (info->interfaceZeroInstanceId.isEmpty());

    rig.devices.rescan();
    EXPECT_TRUE (announced.take().empty()) << "a unit that stays is announced once";
}

TEST_F (HidDevicesTest, AUnitKeepsItsIdAcrossUnplugAndReplug)
{
    auto& rx = rig.addUnit (SimulatedUnit::receiver());
    const auto id = SimulatedHidRig::idOf (rx);
    announced.take();

    rx.unplug();
    EXPECT_EQ (rig.devices.getDeviceIds(), std::vector<int>{id}) << "nothing changes before the next rescan";
    rig.devices.rescan();
    EXPECT_EQ (announced.take(), (Events{{'-', id}}));
    EXPECT_FALSE (rig.devices.getDeviceInfo (id).has_value());

    // The id depends only on vendor, product and serial, so the replugged unit returns under the
    // same id and is announced as a fresh arrival.
    rx.plug();
    rig.devices.rescan();
    EXPECT_EQ (announced.take(), (Events{{'+', id}}));
    EXPECT_EQ (rig.devices.getDeviceIds(), std::vector<int>{id});
}

TEST_F (HidDevicesTest, AUnitWithoutAReadableSerialStillGetsAnId)
{
    auto settings = SimulatedUnit::transmitter ("SERIAL");
    auto& tx = rig.simulator.addUnit (settings);
    SimulatedUnit::Faults faults;
    faults.unreadableSerial = true;
    tx.setFaults (faults);
    rig.devices.rescan();

    // Only vendor and product are set, so getId gives the id of an empty serial, which is the id
    // an unreadable serial must map to.
    HidDeviceInfo expected;
    expected.vendorId = makerVendorId;
    expected.productId = transmitterProductId;
    ASSERT_EQ (rig.devices.getDeviceIds(), std::vector<int>{expected.getId()});
    EXPECT_EQ (rig.devices.getDeviceInfo (expected.getId())->serialNumber, "");
}

TEST_F (HidDevicesTest, IdsAreSortedAsSignedNumbersWhateverThePlugOrder)
{
    // The serials are added in no particular order. The checks below need at least one negative
    // and one positive id, so that a signed sort is told apart from an unsigned one, which would
    // put the negatives last.
    for (auto* serial : {"C", "A", "7", "B", "1A2B3C4D", "0", "ZZ"})
        rig.simulator.addUnit (SimulatedUnit::receiver (serial));

    rig.devices.rescan();
    const auto ids = rig.devices.getDeviceIds();
    ASSERT_EQ (ids.size(), 7u);
    EXPECT_TRUE (std::is_sorted (ids.begin(), ids.end()));
    EXPECT_LT (ids.front(), 0) << "the fixture should hold negative and positive ids";
    EXPECT_GT (ids.back(), 0);
}

TEST_F (HidDevicesTest, OnlySupportedUnitsOnTheVendorUsagePageAreTaken)
{
    struct Case
    {
        const char* name;
        juce::uint16 vendorId;
        juce::uint16 productId;
        juce::uint16 usagePage;
        bool taken;
    };

    // Only the first row has the maker's vendor id, a supported product and the vendor-defined
    // usage page 0xFF00. Each other row fails exactly one of these three.
    const Case cases[] = {
        {"receiver", makerVendorId, receiverProductId, 0xFF00, true},
        {"keyboardPageOfAUnit", makerVendorId, transmitterProductId, 0x0001, false},
        {"otherVendorPage", makerVendorId, transmitterProductId, 0xFF01, false},
        {"otherProduct", makerVendorId, 0x20, 0xFF00, false},
        {"otherVendor", (juce::uint16) (makerVendorId ^ 0x8000), transmitterProductId, 0xFF00, false},
    };

    for (auto& c : cases)
    {
        // A fresh rig for each case, so units from earlier cases are not counted.
        SimulatedHidRig local;
        auto settings = SimulatedUnit::transmitter (c.name);
        settings.vendorId = c.vendorId;
        settings.productId = c.productId;
        settings.usagePage = c.usagePage;
        local.addUnit (settings);
        // Flipping the top bit of the vendor id in the last row yields a vendor that differs from
        // the maker's whatever its value.
        EXPECT_EQ (local.devices.getDeviceIds().size(), c.taken ? 1u : 0u) << c.name;
    }
}

TEST_F (HidDevicesTest, AProductMissingFromTheSupportedRowsIsIgnored)
{
    // The transmitter is scanned while only the receiver row is supported. Restoring both rows
    // without a rescan does not bring it in, so only the receiver's id remains.
    setSupportedProducts ({receiverProductId});
    rig.addUnit (SimulatedUnit::transmitter());
    auto& rx = rig.addUnit (SimulatedUnit::receiver());
    setSupportedProducts ({receiverProductId, transmitterProductId});

    EXPECT_EQ (rig.devices.getDeviceIds(), std::vector<int>{SimulatedHidRig::idOf (rx)});
}

TEST_F (HidDevicesTest, TwoOpensNeedTwoClosesAndAStrayCloseDoesNothing)
{
    auto& tx = rig.addUnit (SimulatedUnit::transmitter());
    const auto id = SimulatedHidRig::idOf (tx);

    rig.devices.close (id); // not open: nothing happens
    // Opens are counted per id: the second open adds a user without a second connection, and the
    // connection closes only when the count returns to zero.
    rig.devices.open (id);
    rig.devices.open (id);
    EXPECT_EQ (tx.getNumOpenConnections(), 1) << "a second user shares the open unit";

    rig.devices.close (id);
    EXPECT_EQ (tx.getNumOpenConnections(), 1);
    const juce::uint8 byte = 1;
    // Report id 9 with one byte. The write succeeds because one user still holds the unit open.
    EXPECT_TRUE (rig.devices.writeReport (id, 9, &byte, 1));

    rig.devices.close (id);
    EXPECT_EQ (tx.getNumOpenConnections(), 0);
    // After the last close nothing is open, so the write fails.
    EXPECT_FALSE (rig.devices.writeReport (id, 9, &byte, 1));

    rig.devices.open (12345); // an id that is not known opens nothing
    EXPECT_FALSE (rig.devices.writeReport (12345, 9, &byte, 1));
}

TEST_F (HidDevicesTest, RemovalClosesTheUnitAndALaterReleaseIsHarmless)
{
    auto& tx = rig.addUnit (SimulatedUnit::transmitter());
    const auto id = SimulatedHidRig::idOf (tx);
    // ScopedOpen opens in its constructor and closes in its destructor. The unique_ptr lets the
    // test choose when the holder is released.
    auto holder = std::make_unique<HidDevices::ScopedOpen> (rig.devices, id);
    EXPECT_EQ (tx.getNumOpenConnections(), 1);

    tx.unplug();
    rig.devices.rescan();
    EXPECT_EQ (tx.getNumOpenConnections(), 0) << "the rescan closes a removed unit despite its holder";

    // Releasing the holder after the unit has gone must neither fail nor bring the unit back into
    // the list.
    holder.reset();
    EXPECT_TRUE (rig.devices.getDeviceIds().empty());
}

TEST_F (HidDevicesTest, AnOldHolderDoesNotCloseTheOpenOfAUnitThatCameBack)
{
    auto& tx = rig.addUnit (SimulatedUnit::transmitter());
    const auto id = SimulatedHidRig::idOf (tx);
    auto before = std::make_unique<HidDevices::ScopedOpen> (rig.devices, id);

    tx.unplug();
    rig.devices.rescan();
    tx.plug();
    rig.devices.rescan();
    // The replugged unit has the same id, so the id alone cannot tell the two opens apart. The old
    // holder's release must match only the open it made itself.
    HidDevices::ScopedOpen after (rig.devices, id);
    ASSERT_EQ (tx.getNumOpenConnections(), 1);

    before.reset();

    EXPECT_EQ (tx.getNumOpenConnections(), 1) << "the newer open must survive the older holder's release";
    const juce::uint8 byte = 1;
    EXPECT_TRUE (rig.devices.writeReport (id, 9, &byte, 1));
}

TEST_F (HidDevicesTest, AHolderWhoseOpenFailedReleasesNothing)
{
    auto& tx = rig.simulator.addUnit (SimulatedUnit::transmitter()); // plugged in, not scanned yet
    const auto id = SimulatedHidRig::idOf (tx);
    auto early = std::make_unique<HidDevices::ScopedOpen> (rig.devices, id); // unknown id: opens nothing

    rig.devices.rescan();
    HidDevices::ScopedOpen later (rig.devices, id);
    early.reset();

    EXPECT_EQ (tx.getNumOpenConnections(), 1) << "the early holder must not release the later one's open";
}

struct SharedIdCase
{
    const char* name;
    const char* firstSerial;
    const char* secondSerial;
    // When true, both units read as having no serial, so their different serials do not separate
    // their ids.
    bool serialsUnreadable;
};

class HidSharedId : public HidDevicesTest, public ::testing::WithParamInterface<SharedIdCase>
{
};

TEST_P (HidSharedId, InterfacesSharingAnIdDoNotTakeItFromEachOther)
{
    const auto& c = GetParam();
    SimulatedUnit::Faults faults;
    faults.unreadableSerial = c.serialsUnreadable;
    auto& first = rig.simulator.addUnit (SimulatedUnit::transmitter (c.firstSerial));
    auto& second = rig.simulator.addUnit (SimulatedUnit::transmitter (c.secondSerial));
    first.setFaults (faults);
    second.setFaults (faults);
    const auto id = SimulatedHidRig::idOf (first);
    ASSERT_EQ (id, SimulatedHidRig::idOf (second));

    // Repeated rescans while both units are present must neither pass the id back and forth
    // between them nor announce it again.
    for (int i = 0; i < 3; ++i)
        rig.devices.rescan();

    EXPECT_EQ (announced.take(), (Events{{'+', id}})) << "announced once, not on every rescan";
    EXPECT_EQ (rig.devices.getDeviceInfo (id)->path, first.getPath()) << "the first one keeps the id";

    first.unplug();
    rig.devices.rescan();
    // When the unit holding the id leaves, the rescan announces its departure and then the other
    // unit's arrival under the same id.
    EXPECT_EQ (announced.take(), (Events{{'-', id}, {'+', id}}));
    EXPECT_EQ (rig.devices.getDeviceInfo (id)->path, second.getPath());
}

INSTANTIATE_TEST_SUITE_P (Serials,
                          HidSharedId,
                          ::testing::Values (SharedIdCase{"equal", "SAME", "SAME", false},
                                             SharedIdCase{"unreadable", "ONE", "TWO", true}),
                          CaseName());

TEST_F (HidDevicesTest, ANodeTakenOverByAnotherUnitBetweenRescansIsAChange)
{
    auto& tx = rig.addUnit (SimulatedUnit::transmitter ("FIRST"));
    const auto oldId = SimulatedHidRig::idOf (tx);
    const auto oldPath = tx.getPath();
    HidDevices::ScopedOpen holder (rig.devices, oldId);
    announced.take();

    tx.unplug();
    auto& other = rig.simulator.addUnit (SimulatedUnit::transmitter ("SECOND"));
    ASSERT_EQ (other.getPath(), oldPath) << "the kernel hands out the lowest free node";
    rig.devices.rescan();

    // The same node path now carries a different serial. The rescan must treat it as a new unit:
    // it removes and closes the old id despite the open holder, then announces the new id.
    const auto newId = SimulatedHidRig::idOf (other);
    EXPECT_EQ (announced.take(), (Events{{'-', oldId}, {'+', newId}}));
    EXPECT_EQ (tx.getNumOpenConnections(), 0);
}

TEST_F (HidDevicesTest, RemovalsAreAnnouncedBeforeArrivals)
{
    auto& a = rig.addUnit (SimulatedUnit::transmitter ("A"));
    auto& b = rig.addUnit (SimulatedUnit::receiver ("B"));
    announced.take();

    a.unplug();
    b.unplug();
    auto& c = rig.simulator.addUnit (SimulatedUnit::receiver ("C"));
    rig.devices.rescan();

    // The departures of a and b come first, in an order not checked here, followed by the arrival
    // of c.
    const auto events = announced.take();
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].first, '-');
    EXPECT_EQ (events[1].first, '-');
    EXPECT_EQ (events[2], std::make_pair ('+', SimulatedHidRig::idOf (c)));
}

TEST_F (HidDevicesTest, WritesPadThePayloadToTheFullOutputReport)
{
    auto& tx = rig.addUnit (SimulatedUnit::transmitter());
    const auto id = SimulatedHidRig::idOf (tx);
    HidDevices::ScopedOpen open (rig.devices, id);

    const juce::uint8 payload[] = {0x51, 0x02, 0x03};
    ASSERT_TRUE (rig.devices.writeReport (id, 1, payload, sizeof (payload)));

    const auto written = tx.getWrittenReports();
    ASSERT_EQ (written.size(), 1u);
    EXPECT_EQ (written[0].reportId, 1);
    // 1536 bytes is the full output report. The three payload bytes lead and every byte after them
    // is zero.
    ASSERT_EQ (written[0].payload.size(), 1536u);
    EXPECT_EQ (written[0].payload[0], 0x51);
    EXPECT_EQ (written[0].payload[2], 0x03);
    EXPECT_TRUE (
        std::all_of (written[0].payload.begin() + 3, written[0].payload.end(), [] (auto b) { return b == 0; }));
}

TEST_F (HidDevicesTest, WritesThatCannotGoOutReturnFalse)
{
    auto& tx = rig.addUnit (SimulatedUnit::transmitter());
    const auto id = SimulatedHidRig::idOf (tx);
    HidDevices::ScopedOpen open (rig.devices, id);
    const std::vector<juce::uint8> full (1536, 0xAB), tooLong (1537, 0xAB);

    EXPECT_TRUE (rig.devices.writeReport (id, 7, full.data(), (juce::uint16) full.size()));
    // One byte over the report length: the write is refused before anything is sent.
    EXPECT_FALSE (rig.devices.writeReport (id, 7, tooLong.data(), (juce::uint16) tooLong.size()));
    EXPECT_EQ (tx.getWrittenReports().size(), 1u) << "a payload that does not fit is not sent at all";

    SimulatedUnit::Faults faults;
    // With the simulated unit refusing writes, a payload that fits still returns false.
    faults.writeFails = true;
    tx.setFaults (faults);
    EXPECT_FALSE (rig.devices.writeReport (id, 7, full.data(), (juce::uint16) full.size()));
}

TEST_F (HidDevicesTest, ReadsDropTheReportIdAndZeroWhatTheReportDoesNotCover)
{
    auto settings = SimulatedUnit::transmitter();
    settings.inputReportLength = 9;
    auto& tx = rig.addUnit (settings);
    const auto id = SimulatedHidRig::idOf (tx);
    HidDevices::ScopedOpen open (rig.devices, id);

    tx.queueInputReport (3, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<juce::uint8> data (27, 0xCC);
    ASSERT_TRUE (rig.devices.readReport (id, data.data(), (juce::uint8) data.size()));

    // With an input report length of 9, the read yields the eight data bytes after the report id
    // and zero-fills the rest of the 27-byte buffer, overwriting the 0xCC fill.
    const std::vector<juce::uint8> expected{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ (data, expected);
}

TEST_F (HidDevicesTest, AReadWithoutAReportWaitsTwoSecondsAndLeavesTheBufferAlone)
{
    auto& tx = rig.addUnit (SimulatedUnit::transmitter());
    const auto id = SimulatedHidRig::idOf (tx);
    std::vector<juce::uint8> data (8, 0xCC);

    EXPECT_FALSE (rig.devices.readReport (id, data.data(), 8)) << "not open";

    HidDevices::ScopedOpen open (rig.devices, id);
    const auto start = rig.clock.getMilliseconds();
    EXPECT_FALSE (rig.devices.readReport (id, data.data(), 8));
    // Without a report, the simulated clock advances by exactly readTimeoutMs, the two seconds
    // named in the test.
    EXPECT_EQ (rig.clock.getMilliseconds() - start, (juce::uint32) HidDevices::readTimeoutMs);
    EXPECT_EQ (data, std::vector<juce::uint8> (8, 0xCC));
}

struct ReplyCase
{
    const char* name;
    SimulatedUnit::Faults faults;
    // The time budget handed to waitForReply.
    juce::uint32 timeoutMs;
    bool answered;
    // Upper bound on the simulated milliseconds used. The failing rows allow the budget plus one
    // whole 2000 ms read plus 1, for example 250 + 2000 + 1 = 2251.
    juce::uint32 maxElapsedMs;
};

// Starts from default Faults and applies one change, so each parameter row can be written as a
// single expression.
SimulatedUnit::Faults makeFaults (std::function<void (SimulatedUnit::Faults&)> change)
{
    SimulatedUnit::Faults faults;
    change (faults);
    return faults;
}

class HidWaitForReply : public HidDevicesTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P (HidWaitForReply, ReturnsOnTheEchoedCommandAndDropsTheRest)
{
    const auto& c = GetParam();
    auto& rx = rig.addUnit (SimulatedUnit::receiver());
    // A request on report 9 whose first byte is 0x21 is answered with 0x21, 'A', 0x55. The row's
    // faults add stray reports before it, delay it, change its first byte or suppress it.
    rx.setHandler (9,
                   0x21,
                   [] (SimulatedUnit& unit, const SimulatedRequest& request) {
                       unit.queueReply (request.reportId, {0x21, 'A', 0x55});
                   });
    rx.setFaults (c.faults);
    const auto id = SimulatedHidRig::idOf (rx);
    HidDevices::ScopedOpen open (rig.devices, id);

    const juce::uint8 request[] = {0x21, 1, 0};
    ASSERT_TRUE (rig.devices.writeReport (id, 9, request, sizeof (request)));

    const auto start = rig.clock.getMilliseconds();
    juce::uint8 reply[27] = {};
    // The answered flag and the elapsed time both depend on the fault row, while the reply buffer
    // is only inspected on success.
    EXPECT_EQ (waitForReply (0x21, reply, sizeof (reply), id, rig.devices, c.timeoutMs), c.answered);
    const auto elapsed = rig.clock.getMilliseconds() - start;
    EXPECT_LE (elapsed, c.maxElapsedMs);

    if (c.answered)
    {
        EXPECT_EQ (reply[1], 'A');
        EXPECT_EQ (reply[2], 0x55);
        EXPECT_EQ (rx.getNumQueuedReports(), 0) << "the stray reports before the reply are read and dropped";
    }
    else
    {
        // A failure never comes before the whole budget has been used.
        EXPECT_GE (elapsed, c.timeoutMs);
    }
}

// Trace for laterThanTheTimeOut: the first read starts at 0 ms, inside the 250 ms budget, and
// waits up to 2000 ms, so a reply at 900 ms is still taken. For tooLate, that read ends at 2250 ms
// without the 2500 ms reply, and the next time check finds the budget spent.
INSTANTIATE_TEST_SUITE_P (
    Faults,
    HidWaitForReply,
    ::testing::Values (
        ReplyCase{"prompt", {}, 250, true, 0},
        ReplyCase{"afterStrayReports", makeFaults ([] (auto& f) { f.strayReportsBeforeReply = 3; }), 250, true, 3},
        ReplyCase{"late", makeFaults ([] (auto& f) { f.replyDelayMs = 100; }), 250, true, 100},
        // the time is tested before each read only, and a read waits up to 2000 ms
        ReplyCase{"laterThanTheTimeOut", makeFaults ([] (auto& f) { f.replyDelayMs = 900; }), 250, true, 900},
        ReplyCase{"tooLate", makeFaults ([] (auto& f) { f.replyDelayMs = 2500; }), 250, false, 250 + 2000 + 1},
        ReplyCase{"silent", makeFaults ([] (auto& f) { f.noReply = true; }), 250, false, 250 + 2000 + 1},
        ReplyCase{"silentLong", makeFaults ([] (auto& f) { f.noReply = true; }), 4000, false, 4000 + 2000 + 1},
        ReplyCase{"wrongCommand", makeFaults ([] (auto& f) { f.wrongFirstByte = true; }), 250, false, 250 + 2000 + 1}),
    CaseName());

TEST_F (HidDevicesTest, WaitForReplyOnAUnitThatIsNotOpenFailsAfterTheTimeOut)
{
    auto& rx = rig.addUnit (SimulatedUnit::receiver());
    juce::uint8 reply[8] = {};
    const auto start = rig.clock.getMilliseconds();

    EXPECT_FALSE (waitForReply (0x21, reply, sizeof (reply), SimulatedHidRig::idOf (rx), rig.devices, 250));
    // Even with the unit not open, waitForReply does not give up before the 250 ms budget has
    // passed.
    EXPECT_GE (rig.clock.getMilliseconds() - start, 250u);
}

TEST_F (HidDevicesTest, TransfersFromAnotherThreadRunWhileTheMessageThreadRescans)
{
    auto& rx = rig.addUnit (SimulatedUnit::receiver());
    rx.setHandler (9,
                   0x21,
                   [] (SimulatedUnit& unit, const SimulatedRequest& request) {
                       unit.queueReply (request.reportId, {0x21, 'A'});
                   });
    const auto id = SimulatedHidRig::idOf (rx);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};

    // The poller opens, writes and waits on its own thread while this thread rescans and reads
    // info, so HidDevices has to serialise both.
    std::thread poller (
        [&]
        {
            while (!stop)
            {
                HidDevices::ScopedOpen open (rig.devices, id);
                const juce::uint8 request[] = {0x21, 1};
                juce::uint8 reply[27];

                if (rig.devices.writeReport (id, 9, request, sizeof (request)) &&
                    waitForReply (0x21, reply, sizeof (reply), id, rig.devices, 250))
                    ++answered;
            }
        });

    const auto giveUpAt = juce::Time::getMillisecondCounter() + 10000;

    // The loop runs at least 200 rounds and until 50 replies arrive, bounded by a real 10 s limit.
    // In each block of 50 rounds the unit is unplugged at round 25 and plugged back at round 30,
    // so the poller also runs against a removed unit.
    for (int round = 0; (round < 200 || answered < 50) && juce::Time::getMillisecondCounter() < giveUpAt; ++round)
    {
        if (round % 50 == 25)
            rx.unplug();
        else if (round % 50 == 30)
            rx.plug();

        rig.devices.rescan();
        rig.devices.getDeviceInfo (id);
        std::this_thread::yield();
    }

    stop = true;
    poller.join();
    // The loop may stop between an unplug and its plug, so the unit is plugged in again before the
    // final rescan looks for its id.
    rx.plug();
    rig.devices.rescan();
    EXPECT_GE (answered.load(), 50);
    EXPECT_EQ (rig.devices.getDeviceIds(), std::vector<int>{id});
}

TEST (HidDevicesTimer, FindsAUnitPluggedInLaterWithinAFewRescans)
{
    // The one real-time test of the transport: the 250 ms rescan timer on the message loop.
    SimulatedHidRig rig;
    auto& tx = rig.simulator.addUnit (SimulatedUnit::transmitter());
    const auto id = SimulatedHidRig::idOf (tx);

    // No rescan is called here. The unit is found only if the rescan timer fires while the message
    // loop runs, within 2000 ms.
    EXPECT_TRUE (MessagePump::runUntil ([&] { return !rig.devices.getDeviceIds().empty(); }, 2000));
    EXPECT_EQ (rig.devices.getDeviceIds(), std::vector<int>{id});
}
} // namespace
