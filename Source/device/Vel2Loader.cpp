/*
 * Drives a unit's loader over HID. Each command is a 16-byte report: a letter, then up to 15
 * argument bytes. The unit's answer lands in the one shared reply buffer, which isReady and
 * verifyBlock then read from byte 2 on. Verifying compares the unit's CRC-32 of an address range
 * with one computed here. Writing pads a block to whole pages, sends a header, streams the data in
 * chunks sized by the unit's credits, and waits for the unit's acknowledgement. Calls on one
 * object must not overlap, because they all share reply.
 */
#include "device/Vel2Loader.h"

#include "device/BulkTransfer.h"
#include "device/HidDevices.h"
#include "device/Vel2.h"

#include <zlib.h>

#include <algorithm>

namespace
{
constexpr juce::uint8 uploadFollows = 'S';
constexpr juce::uint8 loaderRuns = 1;
constexpr juce::uint8 erasedByte = 0xFF;
// writeBlock rounds every block up to a multiple of this, and the unit acknowledges the write at
// the first page's address, firstPage times this.
constexpr std::size_t pageSize = 256;

// Stores the lowest byte first: 0x00012345 becomes 45 23 01 00.
void writeLittleEndian32 (juce::uint8* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = (juce::uint8) (value >> (8 * i));
}

juce::uint8 writeLetterOf (Vel2Loader::Processor processor)
{
    return processor == Vel2Loader::Processor::Radio ? Vel2Loader::Command::writeRadio : Vel2Loader::Command::writeMain;
}
} // namespace

Vel2Loader::Vel2Loader (HidDevices& hidDevices, int unitId) : hid (hidDevices), id (unitId) {}

bool Vel2Loader::sendLoaderCommand (juce::uint8 letter, const juce::uint8* bytes, int count)
{
    // The aggregate initialiser zeroes every byte after the letter, so a short argument list
    // leaves the rest of the command zero.
    juce::uint8 command[commandSize] = {letter};
    // count is clamped to 0..15. A longer run is cut to fit, and a zero or negative count copies
    // nothing, so bytes may then be null.
    std::copy (bytes, bytes + juce::jlimit (0, commandSize - 1, count), command + 1);
    // Cleared so that any byte the exchange leaves unwritten reads as zero rather than as part of
    // an earlier reply.
    reply.fill (0);
    return Vel2::exchange (hid, id, reportId, command, reply.data(), commandSize, replyTimeoutMs);
}

bool Vel2Loader::prepareUpload()
{
    return sendLoaderCommand (Command::prepareUpload, &uploadFollows, 1);
}

bool Vel2Loader::isReady()
{
    // The && short-circuits, so reply[2] is read only after a successful exchange.
    return sendLoaderCommand (Command::status, nullptr, 0) && reply[2] == loaderRuns;
}

Vel2Loader::Verification
Vel2Loader::verifyBlock (juce::uint32 startAddress, const std::vector<juce::uint8>& data, Processor processor)
{
    // The main processor checks whole 16-bit words. A 5-byte block for Main asks for 6 bytes and
    // is hashed with one 0xFF after it; for Radio it stays at 5.
    const bool padded = processor == Processor::Main && data.size() % 2 == 1;
    const auto length = (std::uint32_t) data.size() + (padded ? 1 : 0);

    juce::uint8 range[8];
    writeLittleEndian32 (range, startAddress);
    writeLittleEndian32 (range + 4, length);
    const auto letter = processor == Processor::Radio ? Command::verifyRadio : Command::verifyMain;

    if (!sendLoaderCommand (letter, range, (int) sizeof (range)))
        return Verification::NoReply;

    // Starts from zlib's initial CRC of 0, then chains the padding byte onto the same running CRC.
    auto crc = crc32 (0L, data.data(), (uInt) data.size());
    if (padded)
        crc = crc32 (crc, &erasedByte, 1);

    // The unit's CRC is reply bytes 2 to 5, read little-endian.
    return (std::uint32_t) crc == juce::ByteOrder::littleEndianInt (&reply[2]) ? Verification::Present
                                                                               : Verification::Differs;
}

Vel2Loader::Verification Vel2Loader::verifyBlocks (const std::vector<HexBlock>& blocks, Processor processor)
{
    // Stops at the first block that is not Present and returns its result. An empty list yields
    // Present.
    for (const auto& block : blocks)
        if (const auto found = verifyBlock (block.startAddress, block.data, processor); found != Verification::Present)
            return found;

    return Verification::Present;
}

bool Vel2Loader::writeBlock (HexBlock& block, Processor processor)
{
    // Rounds up to a whole page by changing the caller's block. 300 bytes become (300 + 255) / 256
    // * 256 = 512, so 212 bytes of 0xFF are added; 512 bytes stay 512, and an empty block stays
    // empty.
    block.data.resize ((block.data.size() + pageSize - 1) / pageSize * pageSize, erasedByte);

    // Each step runs only if the one before succeeded. The acknowledgement is awaited at firstPage
    // << 8, so firstPage 3 waits at address 768.
    return sendBlockHeader (processor, block.startAddress, (std::uint32_t) block.data.size(), Header::WithData) &&
           sendData (block) && waitForWritten (processor, block.firstPage << 8);
}

bool Vel2Loader::prepareRadioImage()
{
    // A header with address 0, length 0 and the header-only byte set, followed by a wait for the
    // radio write acknowledgement at 0.
    return sendBlockHeader (Processor::Radio, 0, 0, Header::Only) && waitForWritten (Processor::Radio, 0);
}

bool Vel2Loader::sendBlockHeader (Processor processor, juce::uint32 startAddress, juce::uint32 length, Header header)
{
    const bool radio = processor == Processor::Radio;
    const bool headerOnly = header == Header::Only;

    // Layout: bytes 0 to 3 address, 4 to 7 length, byte 8 set only for a radio header with data,
    // byte 9 set only for header-only, byte 10 set only for the main processor.
    juce::uint8 bytes[11] = {};
    writeLittleEndian32 (bytes, startAddress);
    writeLittleEndian32 (bytes + 4, length);
    bytes[8] = radio && !headerOnly ? 1 : 0; // radio flag
    bytes[9] = headerOnly ? 1 : 0;
    bytes[10] = radio ? 0 : 1; // main flag

    return sendLoaderCommand (writeLetterOf (processor), bytes, (int) sizeof (bytes));
}

bool Vel2Loader::sendData (const HexBlock& block)
{
    const auto length = (std::uint32_t) block.data.size();

    // sent is the byte offset reached so far. It is also passed to waitForCredit, so each credit
    // is asked for at the current offset.
    for (std::uint32_t sent = 0; sent < length;)
    {
        // Lets the thread running the update stop the write between chunks; stopping counts as a
        // failure.
        if (juce::Thread::currentThreadShouldExit())
            return false;

        // An empty result from waitForCredit ends the write as failed.
        const auto credit = waitForCredit (hid, id, sent, block.startAddress);
        if (!credit)
            return false;

        // Never sends past the end: with 700 bytes, 512 already sent and a credit of 512, only 188
        // go.
        const auto count = std::min (*credit, length - sent);
        if (!writeBulk (hid, id, block.data.data() + sent, (int) count, BulkTransfer::Framing::LengthPrefixed))
            return false;

        sent += count;
    }

    return true;
}

bool Vel2Loader::waitForWritten (Processor processor, juce::uint32 startAddress)
{
    // Waits for the acknowledgement letter matching the processor, the same letter used for the
    // write.
    return waitForAck (hid, id, writeLetterOf (processor), startAddress);
}
