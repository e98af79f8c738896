/*
 * Keeps two tables keyed by device id: the units seen at the last scan and the units now open. A
 * message-thread timer runs rescan(), which compares enumerate() with the known table. It erases
 * departed ids, closing them if open, before announcing them, and then adds new interfaces.
 * acquire() and release() count the users of an open unit. Each open gets a fresh token, so a
 * ScopedOpen from before a departure cannot close a later open of the same id. Report transfers
 * use the open unit's buffers, sized to its full report lengths, all under the one mutex.
 */
#include "device/HidDevices.h"

#include "device/KnownDevice.h"

#include <algorithm>
#include <cstring>

namespace
{
/** Whether two listings name the same unit on the same interface node. */
bool isSameInterface (const HidDeviceInfo& a, const HidDeviceInfo& b)
{
    // A node number that another unit takes over between two scans is a departure and an arrival.
    return a.path == b.path && a.vendorId == b.vendorId && a.productId == b.productId &&
           a.serialNumber == b.serialNumber;
}
} // namespace

/** One opened unit: its connection, its users, and buffers of its full report sizes. */
struct HidDevices::OpenDevice
{
    // Destroyed when the entry leaves openDevices, in release() or on departure in rescan().
    std::unique_ptr<HidConnection> connection;
    // Unique per open and never 0: it comes from ++lastOpenToken, so the first open gets 1 and 0
    // stays free to mean failure or no check.
    std::uint64_t token = 0;
    // Starts at one for the acquire() that creates the entry.
    int useCount = 1;
    // Sized once at open from the connection's lengths, with negative lengths read as 0. Byte 0
    // holds the report id, and an empty buffer makes every transfer return false.
    std::vector<juce::uint8> inputReport;
    std::vector<juce::uint8> outputReport;
};

// openToken is 0 when acquire() found no such unit or could not open it; the destructor then
// releases nothing.
HidDevices::ScopedOpen::ScopedOpen (HidDevices& owner, int deviceId)
    : devices (owner), id (deviceId), openToken (owner.acquire (deviceId))
{
}

HidDevices::ScopedOpen::~ScopedOpen()
{
    if (openToken != 0)
        devices.release (id, openToken);
}

HidDevices::HidDevices (std::unique_ptr<HidBackend> hidBackend, MillisecondClock& millisecondClock)
    : backend (std::move (hidBackend)), clock (millisecondClock)
{
    jassert (backend != nullptr);
    // The first scan runs inside the constructor, so its deviceAdded emissions happen before any
    // outside code can connect; getDeviceIds() afterwards lists what it found.
    rescan();
    startTimer (rescanIntervalMs);
}

HidDevices::~HidDevices()
{
    // The timer stops first so no rescan runs during teardown. The tables are cleared under the
    // lock, so a transfer still running on another thread finishes before its connection is
    // destroyed.
    stopTimer();
    std::lock_guard<std::mutex> lock (mutex);
    openDevices.clear();
    knownDevices.clear();
}

std::vector<HidDeviceInfo> HidDevices::enumerate() const
{
    std::vector<HidDeviceInfo> found;

    // The backend filters by isKnownDevice; the usage-page test here drops the units' other HID
    // interfaces.
    for (auto& present : backend->enumerate (isKnownDevice))
    {
        if (present.usagePage != vendorUsagePage)
            continue;

        HidDeviceInfo info;
        info.vendorId = present.vendorId;
        info.productId = present.productId;
        info.path = present.path;
        info.productName = getKnownDeviceName (present.vendorId, present.productId);
        info.serialNumber = present.serialNumber;

        // Without a release number the version keeps its 255.255.255 default.
        if (present.releaseNumber.has_value())
            info.version = FirmwareVersion::fromReleaseNumber (*present.releaseNumber);

        info.interfaceZeroInstanceId = present.interfaceZeroId;
        found.push_back (std::move (info));
    }

    return found;
}

void HidDevices::rescan()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Only the message thread changes the tables, so it may read them here without the lock.
    const auto present = enumerate();

    // Departures come before arrivals because an interface that came back on a new path has the
    // same id, and addDevice() refuses it while the old entry remains. For example, a unit
    // replugged between two scans gets deviceRemoved and then deviceAdded for one id in one
    // rescan.
    for (auto id : findDepartedIds (present))
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            openDevices.erase (id); // closes the unit even while ScopedOpen holders remain
            knownDevices.erase (id);
        }

        // Emitted after the lock is released, so a slot may call back into this object.
        deviceRemoved.emit (id);
    }

    for (auto& info : present)
        if (!isKnownInterface (info))
            addDevice (info);
}

std::vector<int> HidDevices::getDeviceIds() const
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<int> ids;
    ids.reserve (knownDevices.size());

    for (auto& entry : knownDevices)
        ids.push_back (entry.first);

    // knownDevices is unordered, so the ids are sorted here to give a stable order.
    std::sort (ids.begin(), ids.end());
    return ids;
}

std::optional<HidDeviceInfo> HidDevices::getDeviceInfo (int id) const
{
    std::lock_guard<std::mutex> lock (mutex);
    auto known = knownDevices.find (id);

    if (known == knownDevices.end())
        return {};

    return known->second;
}

void HidDevices::open (int id)
{
    acquire (id);
}

void HidDevices::close (int id)
{
    release (id, 0);
}

bool HidDevices::writeReport (int id, juce::uint8 reportId, const void* data, juce::uint16 length)
{
    std::lock_guard<std::mutex> lock (mutex);
    auto* device = findOpen (id);

    // The buffer holds the id byte plus the payload. With a 65-byte output report at most 64
    // payload bytes fit, and a length of 65 returns false.
    if (device == nullptr || device->outputReport.empty() || (std::size_t) length + 1 > device->outputReport.size())
        return false;

    auto& report = device->outputReport;
    // Zeroing first pads a short payload, since the whole report buffer is always written.
    std::fill (report.begin(), report.end(), (juce::uint8) 0);
    report[0] = reportId;

    if (length > 0)
        std::memcpy (report.data() + 1, data, length);

    return device->connection->writeReport (report.data(), (int) report.size());
}

bool HidDevices::readReport (int id, juce::uint8* data, juce::uint8 length)
{
    std::lock_guard<std::mutex> lock (mutex);
    auto* device = findOpen (id);

    if (device == nullptr || device->inputReport.empty())
        return false;

    auto& report = device->inputReport;

    // The lock stays held through this blocking read, so transfers from other threads wait up to
    // readTimeoutMs.
    if (!device->connection->readReport (report.data(), readTimeoutMs))
        return false;

    // Byte 0, the report id, is dropped; what the caller asks beyond the report reads as zeros.
    const auto copied = std::min<std::size_t> (length, report.size() - 1);

    if (copied > 0)
        std::memcpy (data, report.data() + 1, copied);

    std::fill (data + copied, data + length, (juce::uint8) 0);
    return true;
}

void HidDevices::timerCallback()
{
    rescan();
}

void HidDevices::addDevice (const HidDeviceInfo& info)
{
    const auto id = info.getId();

    {
        std::lock_guard<std::mutex> lock (mutex);

        // Another present interface with the same id (equal or unreadable serials) keeps it until
        // it leaves; this one waits, unannounced, and is taken at the rescan after that.
        if (!knownDevices.emplace (id, info).second)
            return;
    }

    deviceAdded.emit (id);
}

bool HidDevices::isKnownInterface (const HidDeviceInfo& info) const
{
    return std::any_of (knownDevices.begin(),
                        knownDevices.end(),
                        [&info] (const auto& known) { return isSameInterface (known.second, info); });
}

std::vector<int> HidDevices::findDepartedIds (const std::vector<HidDeviceInfo>& present) const
{
    std::vector<int> departed;

    // A known entry departs when no present interface matches it by path, vendor, product and
    // serial.
    for (auto& known : knownDevices)
        if (std::none_of (present.begin(),
                          present.end(),
                          [&known] (const HidDeviceInfo& info) { return isSameInterface (known.second, info); }))
            departed.push_back (known.first);

    // Sorted so that removals are announced in ascending id order.
    std::sort (departed.begin(), departed.end());
    return departed;
}

std::uint64_t HidDevices::acquire (int id)
{
    std::lock_guard<std::mutex> lock (mutex);

    // An open unit is shared: only its count rises, and the existing token is returned.
    if (auto* device = findOpen (id))
    {
        ++device->useCount;
        return device->token;
    }

    auto known = knownDevices.find (id);

    if (known == knownDevices.end())
        return 0;

    // The platform open runs with the mutex held.
    auto connection = backend->open (known->second.path);

    if (connection == nullptr)
        return 0;

    auto device = std::make_unique<OpenDevice>();
    device->inputReport.resize ((std::size_t) std::max (0, connection->getInputReportLength()));
    device->outputReport.resize ((std::size_t) std::max (0, connection->getOutputReportLength()));
    device->connection = std::move (connection);
    device->token = ++lastOpenToken;
    const auto token = device->token;
    openDevices[id] = std::move (device);
    return token;
}

void HidDevices::release (int id, std::uint64_t openToken)
{
    std::lock_guard<std::mutex> lock (mutex);
    auto* device = findOpen (id);

    // A holder of an earlier open of this id (the unit left and came back) has nothing to release.
    if (device == nullptr || (openToken != 0 && device->token != openToken))
        return;

    // A token of 0, as from close(), counts down any holder's use. At zero the entry and its
    // connection go.
    if (--device->useCount < 1)
        openDevices.erase (id);
}

HidDevices::OpenDevice* HidDevices::findOpen (int id) const
{
    auto open = openDevices.find (id);
    return open != openDevices.end() ? open->second.get() : nullptr;
}

bool waitForReply (
    juce::uint8 expected, juce::uint8* buffer, juce::uint8 length, int id, HidDevices& devices, juce::uint32 timeoutMs)
{
    // With length 0 the read copies nothing, so there would be no byte to compare.
    if (length == 0)
        return false;

    auto& clock = devices.getClock();
    const auto start = clock.getMilliseconds();

    while (clock.getMilliseconds() - start < timeoutMs)
    {
        // Reset before each read. A failed read leaves the buffer untouched, so this byte stays 0
        // instead of holding an earlier report's id.
        buffer[0] = 0;

        if (devices.readReport (id, buffer, length) && buffer[0] == expected)
            return true;

        // One millisecond pause between reads, on the same clock as the deadline.
        clock.sleep (1);
    }

    return false;
}
