/*
 * Simulates a unit's firmware through handlers registered at static initialisation: update
 * commands on report 1, loader commands on report 3, loader blobs and block data on report 5, and
 * over-the-air chunks on report 7. Each handler reaches the unit's one FirmwareState through
 * withFirmware, and the Faults that setFaults copies into it shape the replies. A block write
 * needs the loader running: 'U' with 'S' starts blob reception, two valid blobs start the loader,
 * then 'P' or 'N' opens a block whose data comes on report 5, paced by credits. 'Z' only marks a
 * reboot, which service or serviceOnceRead carries out later.
 */
#include "support/simulator/SimulatedFirmware.h"

#include "device/FirmwareImages.h"
#include "device/KnownDevice.h"

#include <juce_core/juce_core.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using SimulatedFirmware::Faults;

// Memory is stored in pages of this many bytes, and block acknowledgements round their start down
// to a multiple of it.
constexpr std::uint32_t pageSize = 256;
// Most bytes taken from one over-the-air chunk, and the step between the offsets the unit asks for
// next.
constexpr std::uint32_t otaChunkSize = 1536;
// Bytes of a report 5 payload that go into a loader blob frame; anything after them is ignored.
constexpr std::size_t bulkPayloadSize = 1072;
// Most data bytes one block-data report may carry after its two-byte count.
constexpr std::uint32_t bulkDataCapacity = 1070;
// How many bytes past the current count the host may send before the unit sends its next credit.
constexpr std::uint32_t creditAhead = 14000;
// Cap on the length of a memory read and of a block (16 MiB), so the length in a request cannot
// make a larger vector.
constexpr std::uint32_t largestRange = 16u << 20;
// The release number a unit reports after it restarts with a complete over-the-air image.
constexpr std::uint16_t updatedReleaseNumber = 0x0168;
// The lengths the two loader blobs must have, in order; blobIndex picks the one expected next.
constexpr std::size_t loaderSizes[] = {76, 9872};

// Sparse byte store: a page exists only once written, and any byte of a missing page reads 0xFF.
class Memory
{
public:
    Bytes read (std::uint32_t start, std::uint32_t length) const
    {
        // A read longer than largestRange returns only largestRange bytes.
        Bytes bytes (std::min (length, largestRange), 0xFF);
        for (std::uint32_t i = 0; i < bytes.size(); ++i)
        {
            const auto address = start + i;
            // Address 0x1234 with 256-byte pages is page 0x12, byte 0x34.
            if (const auto page = pages.find (address / pageSize); page != pages.end())
                bytes[i] = page->second[address % pageSize];
        }
        return bytes;
    }

    void write (std::uint32_t start, const std::uint8_t* bytes, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
        {
            const auto address = start + (std::uint32_t) i;
            // try_emplace creates the page only when missing; a new page is filled with 0xFF first
            // so its other bytes keep reading 0xFF.
            auto [page, added] = pages.try_emplace (address / pageSize);
            if (added)
                page->second.fill (0xFF);
            page->second[address % pageSize] = bytes[i];
        }
    }

private:
    std::map<std::uint32_t, std::array<std::uint8_t, pageSize>> pages;
};

// The block write opened by 'P' or 'N': where it goes, how many bytes arrived, and the count at
// which the next credit is due.
struct BlockWrite
{
    std::uint8_t letter = 0;
    bool radio = false;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint32_t received = 0;
    std::uint32_t creditLimit = 0;
};

// All the firmware state of one unit. restart clears the loader and transfer fields but keeps
// memory, otaOffset and otaImage.
struct FirmwareState
{
    Faults faults;
    Memory memory[2]; // main, radio

    bool loaderRunning = false;
    // True from 'U' with 'S' until the last blob is valid; while it holds, report 5 data goes to
    // the blob frame, not to a block.
    bool receivingBlobs = false;
    int blobIndex = 0;
    // Bytes gathered for the current blob until its length, data and checksum are all in.
    Bytes frame;
    std::optional<BlockWrite> block;

    std::uint32_t otaOffset = 0;
    // Zero until the first chunk, then the image length from the bundled firmware.
    std::uint32_t otaLength = 0;
    Bytes otaImage;
    bool otaComplete = false;
    // Counts chunks written at offset 0.
    int otaStarts = 0;

    // Set by an accepted 'Z'; restartIfDue acts on it.
    bool rebootPending = false;
    std::optional<std::uint16_t> releaseAfterReboot;
    int reboots = 0;

    // Byte 2 of the replies to '8' and '6'.
    std::uint8_t answer8 = 1;
    std::uint8_t answer6 = 0;
};

// Runs the function on the unit's FirmwareState through SimulatedUnit::withState and returns its
// result.
template <typename Function>
auto withFirmware (SimulatedUnit& unit, Function&& function)
{
    return unit.withState<FirmwareState> (std::forward<Function> (function));
}

// Low byte first: 0x12345678 appends 78 56 34 12.
void appendLittleEndian32 (Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((std::uint8_t) (value >> (8 * i)));
}

// High byte first, as the 'O' reply and over-the-air offsets use.
void appendBigEndian32 (Bytes& bytes, std::uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        bytes.push_back ((std::uint8_t) (value >> (8 * i)));
}

Bytes littleEndian32 (std::uint32_t value)
{
    Bytes bytes;
    appendLittleEndian32 (bytes, value);
    return bytes;
}

// A reply to a command letter, through the unit's firmware faults.
void answer (
    SimulatedUnit& unit, const Faults& faults, std::uint8_t reportId, std::uint8_t letter, const Bytes& tail = {})
{
    // A silent letter gets nothing queued at all.
    if (faults.silent.count (letter) != 0)
        return;

    // Byte 1 is 'N' for a refused letter, else 'A'.
    Bytes payload{letter, (std::uint8_t) (faults.refused.count (letter) != 0 ? 'N' : 'A')};
    // XOR with 0x20 swaps ASCII case, so 'V' comes back as 'v'.
    if (faults.wrongLetter.count (letter) != 0)
        payload[0] = (std::uint8_t) (letter ^ 0x20);

    payload.insert (payload.end(), tail.begin(), tail.end());
    unit.queueReply (reportId, std::move (payload));
}

// True only when the letter gets a normal 'A' reply; handlers change state only for a command the
// host sees accepted.
bool isAnswered (const Faults& faults, std::uint8_t letter)
{
    return faults.silent.count (letter) == 0 && faults.refused.count (letter) == 0 &&
           faults.wrongLetter.count (letter) == 0;
}

// 'C', 0, then bytes received, bytes acknowledged and the block's start, each little-endian: 14
// bytes.
Bytes creditReport (std::uint32_t received, std::uint32_t acknowledged, std::uint32_t blockStart)
{
    Bytes report{'C', 0};
    appendLittleEndian32 (report, received);
    appendLittleEndian32 (report, acknowledged);
    appendLittleEndian32 (report, blockStart);
    return report;
}

// Grants creditAhead more bytes: at received 0 the limit is 14000; once data reaches 14000 the
// next credit raises it to 28000.
void sendCredit (SimulatedUnit& unit, FirmwareState& state)
{
    auto& block = *state.block;

    if (state.faults.strayCredits)
    {
        // Stray credits ahead of the real reply: one for a block 1 MiB away, one acknowledging
        // more than was received.
        unit.queueInputReport (5, creditReport (block.received, block.received, block.start + 0x100000));
        unit.queueInputReport (5, creditReport (block.received, block.received + 1, block.start));
    }

    unit.queueReply (5, creditReport (block.received, block.received, block.start));
    block.creditLimit = block.received + creditAhead;
}

void sendBlockAck (SimulatedUnit& unit, const FirmwareState& state, std::uint8_t letter, std::uint32_t start)
{
    // Rounds the start down to its page: 0x1234 gives 0x1200.
    const auto value = start & ~(pageSize - 1);
    auto ack = [&] (std::uint8_t first, std::uint32_t v)
    {
        Bytes report{first, 'A'};
        appendLittleEndian32 (report, v);
        return report;
    };

    if (state.faults.strayAcks)
    {
        // Stray acknowledgements: one under the case-swapped letter, one naming the next page.
        unit.queueInputReport (5, ack ((std::uint8_t) (letter ^ 0x20), value));
        unit.queueInputReport (5, ack (letter, value + pageSize));
    }

    unit.queueReply (5, ack (letter, value));
}

// Length of the over-the-air entry in the bundled zip for this product: the first entry whose name
// holds the kind and "_ota"; 0 without an image or a match.
std::uint32_t otaImageLength (std::uint16_t productId)
{
    auto stream = openFirmwareImage (makerVendorId, productId);
    if (stream == nullptr)
        return 0;

    // The zip takes ownership of the released stream.
    juce::ZipFile zip (stream.release(), true);
    // Any product other than the receiver is looked up as a transmitter.
    const auto kind = productId == receiverProductId ? "vel2_rx" : "vel2_tx";

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto* entry = zip.getEntry (i); entry->filename.contains (kind) && entry->filename.contains ("_ota"))
            return (std::uint32_t) entry->uncompressedSize;

    return 0;
}

// ---- report 1: update commands ----------------------------------------------------------------

// A restart forgets the loader and any unfinished transfer, not the memory or the resume offset.
void restart (SimulatedUnit& unit, FirmwareState& state)
{
    ++state.reboots;
    state.rebootPending = false;
    state.loaderRunning = false;
    state.receivingBlobs = false;
    state.block.reset();

    // The release is set before the unit leaves USB, so it comes back with it.
    if (state.releaseAfterReboot)
        unit.setReleaseNumber (*state.releaseAfterReboot);
    state.releaseAfterReboot.reset();

    // With neverComesBack the unit stays unplugged; otherwise it is away for rebootAwayMs.
    if (state.faults.neverComesBack)
        unit.unplug();
    else
        unit.unplugFor ((int) SimulatedFirmware::rebootAwayMs);
}

// Registers a report 1 handler for the letter: `reply` may change state and returns the bytes
// after letter and status; the answer goes out only if the unit is still plugged, so 'R', which
// unplugs inside `reply`, gets none.
void registerCommand (std::uint8_t letter, std::function<Bytes (SimulatedUnit&, FirmwareState&)> reply)
{
    // The registrations are stored here; each one adds its handler to the shared table when
    // constructed.
    static std::vector<SimulatedHandlerRegistration> registrations;
    registrations.emplace_back (1,
                                letter,
                                [letter, reply] (SimulatedUnit& unit, const SimulatedRequest&)
                                {
                                    withFirmware (unit,
                                                  [&] (FirmwareState& state)
                                                  {
                                                      const auto tail = reply (unit, state);
                                                      if (unit.isPlugged())
                                                          answer (unit, state.faults, 1, letter, tail);
                                                  });
                                });
}

// Runs once during static initialisation and registers every report 1 command.
const bool commandsRegistered = []
{
    registerCommand ('S', [] (SimulatedUnit&, FirmwareState&) { return Bytes(); });
    registerCommand ('O',
                     [] (SimulatedUnit&, FirmwareState& state)
                     {
                         Bytes offset;
                         // An otaOffsetReply fault replaces the offset the unit kept.
                         appendBigEndian32 (offset, state.faults.otaOffsetReply.value_or (state.otaOffset));
                         return offset;
                     });
    registerCommand ('R',
                     [] (SimulatedUnit& unit, FirmwareState& state)
                     {
                         restart (unit, state); // at once, without a reply
                         return Bytes();
                     });
    registerCommand ('Z',
                     [] (SimulatedUnit&, FirmwareState& state)
                     {
                         // The unit takes the uploaded image and restarts with it.
                         if (isAnswered (state.faults, 'Z'))
                         {
                             // The release changes only when the image arrived in full; otherwise
                             // the unit restarts with its old release.
                             if (state.otaComplete)
                                 state.releaseAfterReboot = updatedReleaseNumber;
                             // The next upload starts again from offset 0.
                             state.otaOffset = 0;
                             state.otaComplete = false;
                             state.rebootPending = true;
                         }
                         return Bytes();
                     });
    registerCommand ('7', [] (SimulatedUnit&, FirmwareState&) { return Bytes(); });
    registerCommand ('8', [] (SimulatedUnit&, FirmwareState& state) { return Bytes{state.answer8}; });
    registerCommand ('6', [] (SimulatedUnit&, FirmwareState& state) { return Bytes{state.answer6}; });
    return true;
}();

// ---- report 3: loader commands ----------------------------------------------------------------

void prepareLoaderUpload (SimulatedUnit& unit, const SimulatedRequest& request)
{
    withFirmware (unit,
                  [&] (FirmwareState& state)
                  {
                      // Only 'S' in byte 1 resets blob reception; any other byte is just answered.
                      if (request.payload[1] == 'S')
                      {
                          state.loaderRunning = false;
                          state.receivingBlobs = true;
                          state.blobIndex = 0;
                          state.frame.clear();
                      }
                      answer (unit, state.faults, 3, 'U');
                  });
}

void reportLoaderStatus (SimulatedUnit& unit, const SimulatedRequest&)
{
    withFirmware (unit,
                  [&] (FirmwareState& state)
                  {
                      // Ready only when the loader runs and the loaderNeverReady fault is off.
                      const bool ready = state.loaderRunning && !state.faults.loaderNeverReady;
                      answer (unit, state.faults, 3, 'F', {(std::uint8_t) (ready ? 1 : 0)});
                  });
}

// A command that only the running loader answers; without it the unit refuses the letter.
template <typename Function>
void withLoader (SimulatedUnit& unit, std::uint8_t letter, Function&& function)
{
    withFirmware (unit,
                  [&] (FirmwareState& state)
                  {
                      if (state.loaderRunning)
                          function (state);
                      else
                          unit.queueReply (3, {letter, 'N'});
                  });
}

void verifyRange (SimulatedUnit& unit, const SimulatedRequest& request)
{
    const auto letter = request.getCommand();

    withLoader (unit,
                letter,
                [&] (FirmwareState& state)
                {
                    // 'A' reads radio memory and 'V' main; start and length are little-endian in
                    // payload bytes 1–4 and 5–8.
                    const auto bytes = state.memory[letter == 'A' ? 1 : 0].read (
                        juce::ByteOrder::littleEndianInt (request.payload.data() + 1),
                        juce::ByteOrder::littleEndianInt (request.payload.data() + 5));
                    // zlib CRC-32 over the bytes read, so unwritten bytes count as 0xFF and the
                    // range is capped at largestRange.
                    auto crc = (std::uint32_t) crc32 (0L, bytes.data(), (uInt) bytes.size());
                    // badCrc flips the lowest bit, so the value never matches.
                    if (state.faults.badCrc)
                        crc ^= 1;
                    answer (unit, state.faults, 3, letter, littleEndian32 (crc));
                });
}

void startBlockWrite (SimulatedUnit& unit, const SimulatedRequest& request)
{
    const auto letter = request.getCommand();

    withLoader (unit,
                letter,
                [&] (FirmwareState& state)
                {
                    BlockWrite block;
                    block.letter = letter;
                    block.radio = letter == 'N';
                    // Start in payload bytes 1–4, length in 5–8, little-endian.
                    block.start = juce::ByteOrder::littleEndianInt (request.payload.data() + 1);
                    block.length =
                        std::min (juce::ByteOrder::littleEndianInt (request.payload.data() + 5), largestRange);
                    // Non-zero byte 10 marks a header-only block.
                    const bool headerOnly = request.payload[10] != 0;

                    // The header is answered first; without an accepted answer no block opens.
                    answer (unit, state.faults, 3, letter);
                    if (!isAnswered (state.faults, letter))
                        return;

                    // A header-only or empty block is acknowledged at once, with no credit and no
                    // open block.
                    if (headerOnly || block.length == 0)
                        return sendBlockAck (unit, state, letter, block.start);

                    // Otherwise the block opens and gets its first credit, allowing 14000 bytes.
                    state.block = block;
                    sendCredit (unit, state);
                });
}

// One handler per loader command; 'V'/'A' share verifyRange and 'P'/'N' share startBlockWrite,
// which tell memories apart by letter.
const SimulatedHandlerRegistration loaderUpload{3, 'U', prepareLoaderUpload};
const SimulatedHandlerRegistration loaderStatus{3, 'F', reportLoaderStatus};
const SimulatedHandlerRegistration verifyMain{3, 'V', verifyRange};
const SimulatedHandlerRegistration verifyRadio{3, 'A', verifyRange};
const SimulatedHandlerRegistration writeMain{3, 'P', startBlockWrite};
const SimulatedHandlerRegistration writeRadio{3, 'N', startBlockWrite};

// ---- report 5: loader blobs and block data ----------------------------------------------------

void receiveBlobData (SimulatedUnit& unit, FirmwareState& state, const Bytes& payload)
{
    // A bulk report carries 1072 bytes, whatever the output report's size.
    auto& frame = state.frame;
    // Each report adds at most 1072 bytes to the frame.
    frame.insert (frame.end(), payload.begin(), payload.begin() + (long) std::min (payload.size(), bulkPayloadSize));

    // The frame needs its two-byte length first.
    if (frame.size() < 2)
        return;

    // A frame is a little-endian length, that many data bytes and a checksum byte: the 9872-byte
    // blob needs 9875 bytes, which come in 10 reports of 1072.
    const std::size_t length = frame[0] | (frame[1] << 8);
    if (frame.size() < length + 3)
        return;

    // XOR of every data byte, starting from 0.
    const auto checksum = std::accumulate (frame.begin() + 2,
                                           frame.begin() + 2 + (long) length,
                                           (std::uint8_t) 0,
                                           [] (std::uint8_t a, std::uint8_t b) { return (std::uint8_t) (a ^ b); });
    // Valid only with the expected length for this position and a matching checksum.
    const bool valid = length == loaderSizes[state.blobIndex] && checksum == frame[length + 2];
    frame.clear(); // the rest of the last report is padding

    // blobIndex advances only on a valid blob, so after an 'N' the host must resend the same blob;
    // the second valid one starts the loader.
    if (valid && ++state.blobIndex == (int) std::size (loaderSizes))
    {
        state.receivingBlobs = false;
        state.loaderRunning = true;

        // The loader runs, but this fault drops the final 'U' 'A'.
        if (state.faults.lastBlobAckMissing)
            return;
    }

    unit.queueReply (5, {'U', (std::uint8_t) (valid ? 'A' : 'N')});
}

void receiveBlockData (SimulatedUnit& unit, FirmwareState& state, const Bytes& payload)
{
    auto& block = *state.block;
    // The count is the smallest of the two-byte count in the report, bulkDataCapacity and the
    // bytes left in the block.
    const auto count =
        std::min ({(std::uint32_t) (payload[0] | (payload[1] << 8)), bulkDataCapacity, block.length - block.received});

    // Data goes right after what the block already received.
    state.memory[block.radio ? 1 : 0].write (block.start + block.received, payload.data() + 2, count);
    block.received += count;

    // The letter and start are copied before reset, since `block` refers into the optional that
    // reset clears.
    if (block.received >= block.length)
    {
        const auto letter = block.letter;
        const auto start = block.start;
        state.block.reset();
        sendBlockAck (unit, state, letter, start);
    }
    else if (block.received >= block.creditLimit)
    {
        sendCredit (unit, state);
    }
}

// Serves report 5 whatever its first byte: blob reception comes first, then an open block; with
// neither, the data is dropped without a reply.
const SimulatedHandlerRegistration bulkData{5,
                                            [] (SimulatedUnit& unit, const SimulatedRequest& request)
                                            {
                                                withFirmware (unit,
                                                              [&] (FirmwareState& state)
                                                              {
                                                                  if (state.receivingBlobs)
                                                                      receiveBlobData (unit, state, request.payload);
                                                                  else if (state.block)
                                                                      receiveBlockData (unit, state, request.payload);
                                                              });
                                            }};

// ---- report 7: over-the-air chunks ------------------------------------------------------------

void receiveOtaChunk (SimulatedUnit& unit, const SimulatedRequest& request)
{
    withFirmware (unit,
                  [&] (FirmwareState& state)
                  {
                      // The image length is looked up on the first chunk, then kept; 0 when there
                      // is no image.
                      if (state.otaLength == 0)
                          state.otaLength = otaImageLength (unit.getSettings().productId);

                      // Resizing keeps the bytes already received.
                      state.otaImage.resize (state.otaLength, 0);
                      // The offset is clamped to the image, so an offset set past its end writes
                      // nothing.
                      const auto offset = std::min (state.otaOffset, state.otaLength);
                      const auto count = std::min ((std::uint32_t) request.payload.size(),
                                                   std::min (otaChunkSize, state.otaLength - offset));
                      std::copy_n (request.payload.begin(), count, state.otaImage.begin() + offset);

                      if (offset == 0)
                          ++state.otaStarts;

                      // For a 4000-byte image: the chunk at 0 asks for 1536; the chunk at 1536
                      // would ask for 3072, but only 928 bytes follow it, so it asks for 2464; the
                      // chunk at 2464 reaches 4000 and ends the image.
                      auto next = offset + otaChunkSize;
                      Bytes reply;

                      if (next >= state.otaLength)
                      {
                          const auto status = state.faults.otaFinalStatus;
                          // 'D', 'O' and 'R' count as success, and so does 0, which sends no
                          // status.
                          const bool good = status == 0 || status == 'D' || status == 'O' || status == 'R';
                          state.otaComplete = good;
                          state.otaOffset =
                              good ? state.otaLength : 0; // a refused image starts again from the beginning

                          // A status goes out in place of the offset reply, after the same delay.
                          if (status != 0)
                              return unit.queueReply (7, {'S', status}, state.faults.otaReplyDelayMs);

                          // With no status, the final offset reply names the image's length.
                          next = state.otaLength;
                      }
                      else if (state.otaLength - next < otaChunkSize)
                      {
                          next = state.otaLength - otaChunkSize; // one last whole chunk that ends at the image's end
                      }

                      state.otaOffset = next;
                      // The offset reply's first byte comes from otaOffsetLetter.
                      reply = {state.faults.otaOffsetLetter, 0};
                      appendBigEndian32 (reply, next);
                      unit.queueReply (7, reply, state.faults.otaReplyDelayMs);
                  });
}

const SimulatedHandlerRegistration otaChunk{7, receiveOtaChunk};
} // namespace

namespace SimulatedFirmware
{
// Replaces every fault at once.
void setFaults (SimulatedUnit& unit, const Faults& faults)
{
    withFirmware (unit, [&] (FirmwareState& state) { state.faults = faults; });
}

/** Restarts a unit told to take its new image; with `onceRead`, only when the host has read every
    report it sent. Under the simulator's lock, so that no reply can come between the look at the
    queue and the restart. */
static void restartIfDue (SimulatedUnit& unit, bool onceRead)
{
    withFirmware (unit,
                  [&] (FirmwareState& state)
                  {
                      // Acts only while the unit is plugged, so a unit already away is not
                      // restarted again.
                      if (state.rebootPending && unit.isPlugged() && (!onceRead || unit.getNumQueuedReports() == 0))
                          restart (unit, state);
                  });
}

// Restarts even while replies are still unread.
void service (SimulatedUnit& unit)
{
    restartIfDue (unit, false);
}

void serviceOnceRead (SimulatedUnit& unit)
{
    restartIfDue (unit, true);
}

// Shares Memory::read's cap and 0xFF for unwritten bytes.
std::vector<std::uint8_t> readMemory (SimulatedUnit& unit, bool radio, std::uint32_t start, std::uint32_t length)
{
    return withFirmware (unit, [&] (FirmwareState& state) { return state.memory[radio ? 1 : 0].read (start, length); });
}

void writeMemory (SimulatedUnit& unit, bool radio, std::uint32_t start, const std::vector<std::uint8_t>& bytes)
{
    withFirmware (
        unit, [&] (FirmwareState& state) { state.memory[radio ? 1 : 0].write (start, bytes.data(), bytes.size()); });
}

std::uint32_t getOtaOffset (SimulatedUnit& unit)
{
    return withFirmware (unit, [] (FirmwareState& state) { return state.otaOffset; });
}

// The next chunk is written at this offset.
void setOtaOffset (SimulatedUnit& unit, std::uint32_t offset)
{
    withFirmware (unit, [&] (FirmwareState& state) { state.otaOffset = offset; });
}

// Returns a copy, full length, with zeros where no chunk came.
std::vector<std::uint8_t> getOtaImage (SimulatedUnit& unit)
{
    return withFirmware (unit, [] (FirmwareState& state) { return state.otaImage; });
}

int getNumOtaStarts (SimulatedUnit& unit)
{
    return withFirmware (unit, [] (FirmwareState& state) { return state.otaStarts; });
}

int getNumReboots (SimulatedUnit& unit)
{
    return withFirmware (unit, [] (FirmwareState& state) { return state.reboots; });
}

void setQueryAnswers (SimulatedUnit& unit, std::uint8_t answer8, std::uint8_t answer6)
{
    withFirmware (unit,
                  [&] (FirmwareState& state)
                  {
                      state.answer8 = answer8;
                      state.answer6 = answer6;
                  });
}
} // namespace SimulatedFirmware
