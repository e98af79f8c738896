/*
 * Moves data to and from the unit over HID reports. writeBulk cuts a buffer into fixed-size bulk
 * reports. readUntilAccepted polls reply reports on the transport's clock until a predicate takes
 * one, and waitForAck and waitForCredit are built on it. creditFromReport turns a credit report's
 * counters into the number of bytes that may go out next. sendBlob frames a whole loader program,
 * sends it with writeBulk and then waits for an acknowledgement.
 */
#include "device/BulkTransfer.h"

#include "device/HidDevices.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace
{
// Reads replies until one is accepted or the time is up; the rest are dropped.
template <typename Accept>
bool readUntilAccepted (HidDevices& hid, int id, std::uint32_t timeoutMs, Accept&& accept)
{
    // Time is measured as a difference of clock readings, so the loop ends once timeoutMs has
    // passed even while readReport keeps failing; a reply that accept rejects is discarded.
    auto& clock = hid.getClock();
    const auto start = clock.getMilliseconds();

    while (clock.getMilliseconds() - start < timeoutMs)
    {
        juce::uint8 report[BulkTransfer::replyReportSize] = {};

        if (hid.readReport (id, report, (juce::uint8) sizeof (report)) && accept (report))
            return true;

        // Sleeps one millisecond between attempts, after a failed read as well as after a rejected
        // reply.
        clock.sleep (1);
    }

    return false;
}
} // namespace

bool writeBulk (HidDevices& hid, int id, const juce::uint8* data, int size, BulkTransfer::Framing framing)
{
    using namespace BulkTransfer;
    const bool lengthPrefix = framing == Framing::LengthPrefixed;
    // With the length prefix, two bytes of each 1072-byte report hold the count, leaving 1070 for
    // data: 2500 bytes go out as 1070, 1070 and 360.
    const int prefix = lengthPrefix ? 2 : 0;
    const int capacity = bulkPayloadSize - prefix;

    // A size of zero or less sends no report and returns true.
    for (int offset = 0; offset < size; offset += capacity)
    {
        const int count = std::min (size - offset, capacity);
        // Zero-filled, so the last report is padded with zeros after its count bytes.
        juce::uint8 payload[bulkPayloadSize] = {};

        if (lengthPrefix)
        {
            // The count of data bytes in this report, low byte first.
            payload[0] = (juce::uint8) count;
            payload[1] = (juce::uint8) (count >> 8);
        }

        std::copy (data + offset, data + offset + count, payload + prefix);

        if (!hid.writeReport (id, bulkReportId, payload, (juce::uint16) bulkPayloadSize))
            return false;
    }

    return true;
}

bool waitForAck (HidDevices& hid, int id, std::optional<juce::uint8> letter, std::optional<std::uint32_t> value)
{
    return readUntilAccepted (hid,
                              id,
                              BulkTransfer::ackTimeoutMs,
                              [&] (const juce::uint8* report)
                              {
                                  // Byte 1 must always be the acknowledgement letter; byte 0 and
                                  // the little-endian value at byte 2 are checked only when the
                                  // caller gives them.
                                  return report[1] == BulkTransfer::acknowledgement &&
                                         (!letter || report[0] == *letter) &&
                                         (!value || juce::ByteOrder::littleEndianInt (report + 2) == *value);
                              });
}

std::optional<std::uint32_t> creditFromReport (const juce::uint8* report, std::uint32_t sent, std::uint32_t blockStart)
{
    using namespace BulkTransfer;

    if (report[0] != creditReport)
        return {};

    // A reported block of 0 is accepted for any block.
    const auto reportedBlock = juce::ByteOrder::littleEndianInt (report + 10);
    if (reportedBlock != 0 && reportedBlock != blockStart)
        return {};

    const auto received = juce::ByteOrder::littleEndianInt (report + 2);
    const auto acknowledged = juce::ByteOrder::littleEndianInt (report + 6);
    // The counters are compared through signed differences, so they may wrap. A report that has
    // acknowledged more than it received, or holds a full window or more unacknowledged, is
    // rejected.
    const auto pending = (std::int32_t) (received - acknowledged);
    if (pending < 0 || pending >= creditWindow)
        return {};

    // The room is acknowledged + window - sent, less the margin: acknowledged 20000 and sent 30000
    // give 5000, so 4000 bytes may go. Room above the window (sent behind acknowledged) or not
    // above the margin gives nothing.
    const auto window = (std::int32_t) (acknowledged - sent + (std::uint32_t) creditWindow);
    if (window < 0 || window > creditWindow || window - creditMargin <= 0)
        return {};

    return (std::uint32_t) (window - creditMargin);
}

std::optional<std::uint32_t> waitForCredit (HidDevices& hid, int id, std::uint32_t sent, std::uint32_t blockStart)
{
    std::optional<std::uint32_t> credit;
    readUntilAccepted (hid,
                       id,
                       BulkTransfer::creditTimeoutMs,
                       [&] (const juce::uint8* report)
                       {
                           // Each report overwrites credit, so on timeout it holds the last
                           // rejection or was never set; either way it is empty.
                           credit = creditFromReport (report, sent, blockStart);
                           return credit.has_value();
                       });
    return credit;
}

bool sendBlob (std::unique_ptr<juce::InputStream> stream, HidDevices& hid, int id)
{
    if (stream == nullptr)
        return false;

    juce::MemoryBlock bytes;
    // Reads from the start, then rewinds the stream for any later reader.
    stream->setPosition (0);
    stream->readIntoMemoryBlock (bytes);
    stream->setPosition (0);

    const auto length = bytes.getSize();
    // A program this long is refused before any report is sent.
    if (length > 0xFFFF - 3)
        return false;

    // The frame is the little-endian length, the bytes, then one XOR byte over the data bytes only
    // (the length is not included). It goes out Plain, running on across reports.
    std::vector<juce::uint8> frame{(juce::uint8) length, (juce::uint8) (length >> 8)};
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    frame.insert (frame.end(), data, data + length);
    frame.push_back (std::accumulate (data, data + length, (juce::uint8) 0, std::bit_xor<juce::uint8>()));

    // Any acknowledgement counts, whatever its letter or value.
    return writeBulk (hid, id, frame.data(), (int) frame.size(), BulkTransfer::Framing::Plain) &&
           waitForAck (hid, id, {}, {});
}
