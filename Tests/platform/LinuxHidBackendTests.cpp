/*
 * Exercises the Linux hidraw side against a fake sysfs and dev tree and against Unix socket pairs.
 * LinuxHidBackend::enumerate and open run on HidrawFixtureTree nodes, including nodes whose
 * uevent, descriptor or serial is bad. HidDevices is also checked on top of this backend.
 * LinuxHidConnection then runs on one end of a SOCK_SEQPACKET pair while the test plays the device
 * on the other end. Those tests check report framing on read and write and how a gone or full
 * device fails. Through SocketPairBackend and a ManualClock, they also check how long one stuck
 * unit can delay another.
 */
#include "device/HidDevices.h"
#include "device/KnownDevice.h"
#include "platform/LinuxHidBackend.h"
#include "platform/LinuxHidConnection.h"
#include "support/CaseName.h"
#include "support/fakes/HidrawFixtureTree.h"
#include "support/fakes/ManualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

// Filter that accepts every vendor and product id, so enumerate reports every node.
bool wantEverything (juce::uint16, juce::uint16)
{
    return true;
}

// Each test builds its own tree under a temporary path; TearDown removes the whole tree, folders
// included.
class LinuxHidBackendTest : public ::testing::Test
{
protected:
    juce::TemporaryFile folder;
    HidrawFixtureTree tree{folder.getFile()};

    void TearDown() override { folder.getFile().deleteRecursively(); }

    // A fresh backend on the fixture's roots; it sees whatever nodes were added before the call.
    LinuxHidBackend makeBackend() const { return LinuxHidBackend (tree.getSysfsRoot(), tree.getDevRoot()); }

    // A node on the maker's vendor id with the fixture's vendor descriptor; tests change single
    // fields before adding it.
    static HidrawFixtureTree::Node unitNode (int number, juce::uint16 productId, const juce::String& serial)
    {
        HidrawFixtureTree::Node node;
        node.number = number;
        node.vendorId = makerVendorId;
        node.productId = productId;
        node.serialNumber = serial;
        node.reportDescriptor = HidrawFixtureTree::vendorReportDescriptor();
        return node;
    }
};

TEST_F (LinuxHidBackendTest, ListsEveryNodeWithWhatSysfsSaysOfIt)
{
    auto keyboard = unitNode (0, 0xC31C, "");
    keyboard.vendorId = 0x046D;
    keyboard.reportDescriptor = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75, 0x08, 0x95, 0x08, 0x81, 0x02, 0xC0};
    tree.addNode (keyboard);

    auto tx = unitNode (1, transmitterProductId, "1A2B3C4D");
    tx.releaseNumber = 0x0168;
    tree.addNode (tx);

    auto rx = unitNode (10, receiverProductId, "");
    rx.releaseNumber = 0x0100;
    rx.interfaceNumber = 0; // the HID interface is interface 0 itself
    tree.addNode (rx);

    auto virtualUnit = unitNode (3, transmitterProductId, "V");
    virtualUnit.releaseNumber.reset(); // on no USB device
    tree.addNode (virtualUnit);

    // A folder under class/hidraw whose name holds no number must be ignored, so only the four
    // real nodes are expected.
    tree.getSysfsRoot().getChildFile ("class/hidraw/hidrawX").createDirectory(); // not a node

    auto backend = makeBackend();
    const auto found = backend.enumerate (wantEverything);
    ASSERT_EQ (found.size(), 4u);

    struct Expected
    {
        int node;
        juce::uint16 productId;
        juce::uint16 usagePage;
        const char* serial;
        std::optional<juce::uint16> release;
        const char* interfaceZero;
    };

    // Results come in numeric node order: hidraw10 comes after hidraw3, although as text it would
    // sort before it. Node 3 sits on no USB device, so it has no release number and an empty
    // interface-zero id.
    const Expected expected[] = {{0, 0xC31C, 0x0001, "", 0x0168, "1-1:1.0"},
                                 {1, 0x1E, 0xFF00, "1A2B3C4D", 0x0168, "1-2:1.0"},
                                 {3, 0x1E, 0xFF00, "V", std::nullopt, ""},
                                 {10, 0x1F, 0xFF00, "", 0x0100, "1-11:1.0"}};

    for (size_t i = 0; i < found.size(); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (found[i].path);
        EXPECT_EQ (found[i].path, tree.getDevRoot().getChildFile ("hidraw" + juce::String (e.node)).getFullPathName());
        EXPECT_EQ (found[i].productId, e.productId);
        EXPECT_EQ (found[i].usagePage, e.usagePage);
        EXPECT_EQ (found[i].serialNumber, e.serial);
        EXPECT_EQ (found[i].releaseNumber, e.release);
        EXPECT_EQ (found[i].interfaceZeroId, e.interfaceZero);
    }
}

TEST_F (LinuxHidBackendTest, TheFilterSkipsNodesBeforeTheirDetailsAreRead)
{
    tree.addNode (unitNode (0, transmitterProductId, "A"));
    auto broken = unitNode (1, 0x0042, "B");
    broken.reportDescriptor = {0xC0}; // unreadable, but never read: the filter rejects it first
    tree.addNode (broken);

    auto backend = makeBackend();
    int asked = 0;
    const auto found = backend.enumerate (
        [&asked] (juce::uint16, juce::uint16 productId)
        {
            ++asked;
            return productId == transmitterProductId;
        });

    // The filter sees only the ids and runs once per node, before any descriptor or serial is
    // read. Without that, node 1 would still be listed despite its broken descriptor, as the next
    // test shows.
    EXPECT_EQ (asked, 2);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].serialNumber, "A");
}

TEST_F (LinuxHidBackendTest, ABadUeventOrDescriptorOrSerialIsNotTrusted)
{
    auto node = unitNode (0, transmitterProductId, "OK");
    tree.addNode (node);
    auto badDescriptor = unitNode (1, transmitterProductId, "D");
    // A descriptor that parse rejects; the node is still listed, with usage page 0xFFFF.
    badDescriptor.reportDescriptor = {0xA1, 0x01};
    tree.addNode (badDescriptor);
    tree.addNode (unitNode (2, transmitterProductId, juce::String::fromUTF8 ("\xff\xfe")));
    tree.addNode (unitNode (3, transmitterProductId, "U"));

    // Node 2's serial is not UTF-8; node 3's uevent has no usable HID_ID.
    const char invalidSerial[] = "HID_ID=0003:00001209:0000001E\nHID_UNIQ=\xff\xfe\n";
    // sizeof minus one leaves out the array's terminating null, so the file holds exactly the
    // uevent text.
    tree.getHidDeviceFolder (2).getChildFile ("uevent").replaceWithData (invalidSerial, sizeof (invalidSerial) - 1);
    // An id field with a non-hex digit means vendor and product cannot be read, so the node is
    // dropped and three of four remain.
    tree.getHidDeviceFolder (3).getChildFile ("uevent").replaceWithText ("HID_ID=0003:0000120G:0000001E\n");

    auto backend = makeBackend();
    const auto found = backend.enumerate (wantEverything);
    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0].usagePage, 0xFF00);
    EXPECT_EQ (found[1].usagePage, 0xFFFF) << "a malformed descriptor gives no usage page";
    EXPECT_EQ (found[2].serialNumber, "") << "a serial that is not UTF-8 counts as unreadable";
}

TEST_F (LinuxHidBackendTest, OpensOnlyItsOwnNodesWithTheDescriptorsReportLengths)
{
    tree.addNode (unitNode (4, transmitterProductId, "A"));
    auto backend = makeBackend();
    const auto path = backend.enumerate (wantEverything).at (0).path;

    auto connection = backend.open (path);
    ASSERT_NE (connection, nullptr);
    // The connection's lengths come from the node's report descriptor, not from fixed values.
    EXPECT_EQ (connection->getInputReportLength(), 61);
    EXPECT_EQ (connection->getOutputReportLength(), 1537);

    const auto dev = tree.getDevRoot().getFullPathName();
    // open refuses any path enumerate would not list. That covers a node number not in the tree, a
    // path that leaves and re-enters the dev root through .., and a name with a trailing
    // character. It also covers the dev root itself, a device outside the root and an empty path.
    for (auto bad : {dev + "/hidraw5",
                     dev + "/../dev/hidraw4",
                     dev + "/hidraw4x",
                     dev,
                     juce::String ("/dev/null"),
                     juce::String()})
        EXPECT_EQ (backend.open (bad), nullptr) << bad;
}

TEST_F (LinuxHidBackendTest, HidDevicesSeesUnitsComeAndGoOnTheTree)
{
    // Both products are supported, so the receiver is left out only because of its usage page.
    setSupportedProducts ({receiverProductId, transmitterProductId});
    tree.addNode (unitNode (0, transmitterProductId, "1A2B3C4D"));
    auto wrongPage = unitNode (1, receiverProductId, "P");
    wrongPage.reportDescriptor = HidrawFixtureTree::vendorReportDescriptor (0xFF01);
    tree.addNode (wrongPage);

    HidDevices devices (std::make_unique<LinuxHidBackend> (tree.getSysfsRoot(), tree.getDevRoot()));
    HidDeviceInfo expected;
    expected.vendorId = makerVendorId;
    expected.productId = transmitterProductId;
    expected.serialNumber = "1A2B3C4D";
    // HidDevices derives a unit's id from vendor, product and serial, so building the same info
    // gives the id to expect.
    const auto id = expected.getId();

    // Only the transmitter is listed, because the receiver declares a usage page other than the
    // one HidDevices looks for.
    ASSERT_EQ (devices.getDeviceIds(), std::vector<int>{id});
    EXPECT_EQ (devices.getDeviceInfo (id)->version, (FirmwareVersion{1, 6, 8}));

    // rescan reads the tree again, and the removed node's unit drops out of the ids.
    tree.removeNode (0);
    devices.rescan();
    EXPECT_TRUE (devices.getDeviceIds().empty());
}

/** A connected pair of packet sockets: one end for the connection under test, one for the "device". */
struct SocketPair
{
    // SOCK_SEQPACKET keeps message boundaries, so each write arrives as one whole packet. CLOEXEC
    // keeps both ends out of any child process.
    SocketPair() { EXPECT_EQ (::socketpair (AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0); }
    // Only the device end is closed here: the host end belongs to whoever took it with
    // takeHostEnd.
    ~SocketPair()
    {
        if (fds[1] >= 0)
            ::close (fds[1]);
    }

    // Leaves -1 behind so the pair never touches the end a connection now owns.
    int takeHostEnd() { return std::exchange (fds[0], -1); }

    void send (const Bytes& packet)
    {
        ASSERT_EQ (::write (fds[1], packet.data(), packet.size()), (ssize_t) packet.size());
    }

    Bytes receive()
    {
        // 4096 bytes is more than any report used here. A failed read yields an empty packet
        // rather than a negative size.
        Bytes packet (4096);
        const auto got = ::read (fds[1], packet.data(), packet.size());
        packet.resize ((size_t) std::max<ssize_t> (0, got));
        return packet;
    }

    // After this, reads on the host end see end of stream and writes fail, as with a unit that is
    // gone.
    void closeDeviceEnd() { ::close (std::exchange (fds[1], -1)); }

    /** Sends packets of this size from the host end until there is no room; returns how many went. */
    int fillHostSendBuffer (size_t packetSize)
    {
        const Bytes packet (packetSize, 0xEE);
        int sent = 0;

        // MSG_DONTWAIT makes the send fail instead of blocking once the buffer is full, which ends
        // the loop.
        while (::send (fds[0], packet.data(), packet.size(), MSG_DONTWAIT) == (ssize_t) packet.size())
            ++sent;

        // Any other error would mean the loop stopped for some reason other than a full buffer.
        EXPECT_TRUE (errno == EAGAIN || errno == EWOULDBLOCK);
        return sent;
    }

    /** The "device" takes every report waiting for it; returns how many there were. */
    int drain()
    {
        Bytes packet (4096);
        int taken = 0;

        // Stops at the first recv that would block, which is once no packet is left.
        while (::recv (fds[1], packet.data(), packet.size(), MSG_DONTWAIT) >= 0)
            ++taken;

        return taken;
    }

    int fds[2] = {-1, -1};
};

// Builds a parse summary by hand, so connection tests pick lengths and numbering without a
// descriptor.
HidReportDescriptor::Summary layout (int input, int output, bool numbered)
{
    HidReportDescriptor::Summary summary;
    summary.usagePage = 0xFF00;
    summary.inputReportLength = input;
    summary.outputReportLength = output;
    summary.usesNumberedReports = numbered;
    return summary;
}

// sent is what the device end writes; read is the 6-byte buffer expected after readReport.
struct ReadCase
{
    const char* name;
    bool numbered;
    Bytes sent;
    Bytes read;
};

class LinuxHidConnectionRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P (LinuxHidConnectionRead, PutsTheReportIdFirstAndZeroFillsTheRest)
{
    const auto& c = GetParam();
    SocketPair pair;
    LinuxHidConnection connection (pair.takeHostEnd(), layout (6, 9, c.numbered));
    pair.send (c.sent);

    // Prefilled with 0xCC so that any byte readReport fails to set shows in the comparison.
    Bytes report (6, 0xCC);
    ASSERT_TRUE (connection.readReport (report.data(), 2000));
    EXPECT_EQ (report, c.read);
}

// Numbered packets already begin with their id and are copied as they are. Unnumbered ones get a 0
// in front, so {9, 8} becomes {0, 9, 8, 0, 0, 0}. Packets longer than the input length of 6 are
// cut, and shorter ones are zero-filled.
INSTANTIATE_TEST_SUITE_P (Reports,
                          LinuxHidConnectionRead,
                          ::testing::Values (ReadCase{"numberedFull", true, {3, 1, 2, 3, 4, 5}, {3, 1, 2, 3, 4, 5}},
                                             ReadCase{"numberedShort", true, {3, 1}, {3, 1, 0, 0, 0, 0}},
                                             ReadCase{
                                                 "numberedLong", true, {3, 1, 2, 3, 4, 5, 6, 7}, {3, 1, 2, 3, 4, 5}},
                                             ReadCase{"unnumberedFull", false, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
                                             ReadCase{"unnumberedShort", false, {9, 8}, {0, 9, 8, 0, 0, 0}}),
                          CaseName());

TEST (LinuxHidConnection, WritesTheWholeReportAsOnePacket)
{
    SocketPair pair;
    LinuxHidConnection connection (pair.takeHostEnd(), layout (61, 9, true));
    // Report id first and exactly the output length of 9, so the packet received must match byte
    // for byte.
    const Bytes report{1, 0x51, 0, 0, 0, 0, 0, 0, 0};

    ASSERT_TRUE (connection.writeReport (report.data(), (int) report.size()));
    EXPECT_EQ (pair.receive(), report);
}

TEST (LinuxHidConnection, AGoneDeviceFailsAtOnce)
{
    ManualClock clock;
    SocketPair pair;
    // A manual clock: any wait the connection does on it shows as a change in its count.
    LinuxHidConnection connection (pair.takeHostEnd(), layout (61, 9, true), clock);
    pair.closeDeviceEnd();

    // Timed on the real clock: the read must fail on end of stream long before its 2000 ms
    // time-out.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    Bytes report (61);
    EXPECT_FALSE (connection.readReport (report.data(), 2000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);

    const auto clockBefore = clock.getMilliseconds();
    EXPECT_FALSE (connection.writeReport (report.data(), 9));
    EXPECT_EQ (clock.getMilliseconds(), clockBefore) << "a write to a gone unit must not wait";
}

TEST (LinuxHidConnection, AWriteWithoutRoomGivesUpAtTheLimitAndLeavesTheConnectionUsable)
{
    ManualClock clock;
    SocketPair pair;
    const Bytes report{1, 0x51, 7, 0, 0, 0, 0, 0, 0};
    // The buffer is filled before the connection takes the host end, so its first write finds no
    // room.
    const int queued = pair.fillHostSendBuffer (report.size());
    ASSERT_GT (queued, 0);
    LinuxHidConnection connection (pair.takeHostEnd(), layout (61, 9, true), clock);

    const auto start = clock.getMilliseconds();
    EXPECT_FALSE (connection.writeReport (report.data(), (int) report.size()));
    // The write waits on the given clock and gives up after exactly writeTimeoutMs of it.
    EXPECT_EQ (clock.getMilliseconds() - start, (std::uint32_t) LinuxHidConnection::writeTimeoutMs);

    // Once the unit takes reports again, the next write goes out whole and alone.
    EXPECT_EQ (pair.drain(), queued) << "the write that gave up sent nothing";
    ASSERT_TRUE (connection.writeReport (report.data(), (int) report.size()));
    EXPECT_EQ (pair.receive(), report);
}

/** Units on socket pairs, opened as real LinuxHidConnections on the test's clock. */
class SocketPairBackend : public HidBackend
{
public:
    // Every connection it opens waits on the test's clock, the same one HidDevices is given.
    explicit SocketPairBackend (MillisecondClock& c) : clock (c) {}

    // Each pair lives behind a unique_ptr, and a deque does not move existing units on push_back.
    // So the returned reference stays valid as more units are added.
    SocketPair& addUnit (juce::uint16 productId, const juce::String& serial)
    {
        units.push_back ({productId, serial, std::make_unique<SocketPair>()});
        return *units.back().pair;
    }

    // Ignores the filter and lists every unit on the vendor usage page, with its index as the
    // path.
    std::vector<InterfaceInfo> enumerate (const ProductFilter&) override
    {
        std::vector<InterfaceInfo> found;

        for (size_t i = 0; i < units.size(); ++i)
        {
            InterfaceInfo info;
            info.vendorId = makerVendorId;
            info.productId = units[i].productId;
            info.path = juce::String ((int) i);
            info.usagePage = HidDevices::vendorUsagePage;
            info.serialNumber = units[i].serial;
            found.push_back (info);
        }

        return found;
    }

    std::unique_ptr<HidConnection> open (const juce::String& path) override
    {
        // The path is the index enumerate gave; at throws for an index with no unit. A unit's host
        // end can only be handed out once.
        auto& pair = *units.at ((size_t) path.getIntValue()).pair;
        return std::make_unique<LinuxHidConnection> (pair.takeHostEnd(), layout (61, 9, true), clock);
    }

private:
    struct Unit
    {
        juce::uint16 productId;
        juce::String serial;
        std::unique_ptr<SocketPair> pair;
    };

    MillisecondClock& clock;
    std::deque<Unit> units;
};

// Finds a unit's id by serial; -1 when no listed unit has that serial.
int findId (const HidDevices& devices, const juce::String& serial)
{
    for (auto id : devices.getDeviceIds())
        if (devices.getDeviceInfo (id)->serialNumber == serial)
            return id;

    return -1;
}

// Every transfer of every unit passes the transport's one lock: a unit that takes no reports may
// hold the others up for the write limit, and no longer.
TEST (LinuxHidConnection, AWedgedUnitHoldsOtherUnitsUpForTheWriteLimitAtMost)
{
    ManualClock clock;
    auto backend = std::make_unique<SocketPairBackend> (clock);
    auto& wedged = backend->addUnit (transmitterProductId, "WEDGED");
    auto& healthy = backend->addUnit (receiverProductId, "HEALTHY");
    // Fills the wedged unit's buffer with 9-byte packets, the output length every connection here
    // uses.
    ASSERT_GT (wedged.fillHostSendBuffer (9), 0);

    HidDevices devices (std::move (backend), clock);
    const int wedgedId = findId (devices, "WEDGED"), healthyId = findId (devices, "HEALTHY");
    devices.open (wedgedId);
    devices.open (healthyId);

    const juce::uint8 payload[] = {0x51, 1};
    const auto start = clock.getMilliseconds();
    // wedgedWritten starts true, so the final EXPECT_FALSE proves the writer stored its result.
    std::atomic<bool> wedgedWritten{true}, wedgedDone{false};
    std::thread writer (
        [&]
        {
            wedgedWritten = devices.writeReport (wedgedId, 1, payload, sizeof (payload));
            wedgedDone = true;
        });

    // The writer holds the lock from before its clock first moves until it gives up.
    const auto realDeadline = juce::Time::getMillisecondCounter() + 10000;
    // Waits until the writer is visibly waiting on the manual clock, so the healthy write below
    // starts while the lock is held. The 10 s real deadline ends the loop if the clock never
    // moves.
    while (clock.getMilliseconds() == start && !wedgedDone && juce::Time::getMillisecondCounter() < realDeadline)
        std::this_thread::yield();

    if (clock.getMilliseconds() == start && !wedgedDone)
    {
        wedged.drain(); // lets a write stuck in the kernel finish, so that the thread can end
        writer.join();
        FAIL() << "the write to the wedged unit neither waited on the clock nor ended";
    }

    // Must wait for the lock until the wedged write gives up; the clock reading right after shows
    // how long that took.
    const bool healthyWritten = devices.writeReport (healthyId, 1, payload, sizeof (payload));
    const auto heldUpFor = clock.getMilliseconds() - start;
    writer.join();

    EXPECT_FALSE (wedgedWritten);
    EXPECT_LE (heldUpFor, (std::uint32_t) LinuxHidConnection::writeTimeoutMs);
    ASSERT_TRUE (healthyWritten);
    // The two-byte payload follows report id 1 and is zero-filled to the output length of 9.
    EXPECT_EQ (healthy.receive(), Bytes ({1, 0x51, 1, 0, 0, 0, 0, 0, 0}));
}

TEST (LinuxHidConnection, ASilentDeviceTimesOutAfterTwoSeconds)
{
    // The one real-time test of the hidraw read: poll() waits the whole time-out, then gives up.
    SocketPair pair;
    LinuxHidConnection connection (pair.takeHostEnd(), layout (61, 9, true));
    Bytes report (61, 0xCC);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (connection.readReport (report.data(), HidDevices::readTimeoutMs));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    // The 5 ms allowance below 2000 covers timer coarseness; the upper bound keeps the wait from
    // running far past the limit.
    EXPECT_GE (elapsed, 1995.0);
    EXPECT_LT (elapsed, 2500.0);
    EXPECT_EQ (report, Bytes (61, 0xCC)) << "a failed read leaves the buffer alone";
}
} // namespace
