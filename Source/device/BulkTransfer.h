#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

class HidDevices;

/**
    The bulk side of the unit's loader protocol: data reports (report 5) cut from a buffer, the
    unit's acknowledgements and credit reports, and the framed upload of a loader program. Every
    wait takes its time from the transport's clock.
*/
namespace BulkTransfer
{
constexpr juce::uint8 bulkReportId = 5;
constexpr int bulkPayloadSize = 1072;
constexpr int ackTimeoutMs = 5000;
constexpr int creditTimeoutMs = 2000;
constexpr int replyReportSize = 60;

/** The bytes the unit may hold beyond its acknowledged count, and the margin kept below that. */
constexpr std::int32_t creditWindow = 15000;
constexpr std::int32_t creditMargin = 1000;

/** The first bytes of the unit's acknowledgements (byte 1) and credit reports (byte 0). */
constexpr juce::uint8 acknowledgement = 'A';
constexpr juce::uint8 creditReport = 'C';

/** How data is cut into bulk reports. */
enum class Framing
{
    Plain,         // 1072 data bytes a report, a frame running on across reports
    LengthPrefixed // a 16-bit length, then up to 1070 data bytes a report
};
} // namespace BulkTransfer

/** Cuts data into bulk reports and writes them, the last report zero-filled. False at the first failed write. */
bool writeBulk (HidDevices& hid, int id, const juce::uint8* data, int size, BulkTransfer::Framing framing);

/**
    Waits up to 5000 ms for an acknowledgement ('A' in byte 1) whose byte 0 is the letter and
    whose bytes 2 to 5 are the value (little-endian), where these are given.
*/
bool waitForAck (HidDevices& hid, int id, std::optional<juce::uint8> letter, std::optional<std::uint32_t> value);

/**
    The bytes a credit report allows to be sent now, for a block starting at blockStart of which
    `sent` bytes are out; empty when the report is no credit report for this block or its counters
    allow nothing.
*/
std::optional<std::uint32_t> creditFromReport (const juce::uint8* report, std::uint32_t sent, std::uint32_t blockStart);

/** Waits up to 2000 ms for a credit report that passes creditFromReport; empty when none came. */
std::optional<std::uint32_t> waitForCredit (HidDevices& hid, int id, std::uint32_t sent, std::uint32_t blockStart);

/**
    Sends one loader program framed as its 16-bit length, its bytes and their XOR, then waits for
    any acknowledgement. False for a null stream.
*/
bool sendBlob (std::unique_ptr<juce::InputStream> stream, HidDevices& hid, int id);
