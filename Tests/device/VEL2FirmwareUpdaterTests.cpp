/*
 * Runs VEL2FirmwareUpdater against simulated units and checks the whole update through the reports
 * each unit logs. The update runs the 'S' step and the loader upload, verifies and writes the main
 * and radio images block by block, and uploads the OTA image in 1536-byte chunks from the offset
 * the unit reports. Most tests go through FirmwareUpdateRig, which drives the updater's thread on
 * a lockstep clock and records progress, started and finished states. Fault cases check that each
 * step either retries with reboots a bounded number of times or ends in Failed. In either case
 * hidId, progress and the thread must end in the same finished state. Further fixtures delete the
 * updater part-way, feed it broken archives, check how it opens images and sets up its temporary
 * folder, and run one update on the real clock.
 */
#include "device/FirmwareImages.h"
#include "device/KnownDevice.h"
#include "device/VEL2FirmwareUpdater.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/LockstepClock.h"
#include "support/simulator/FirmwareUpdateRig.h"
#include "support/simulator/SimulatedFirmware.h"
#include "support/simulator/SimulatedHidRig.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <numeric>

namespace
{
using State = VEL2FirmwareUpdater::State;
using ImageType = VEL2FirmwareUpdater::ImageType;
using Bytes = std::vector<juce::uint8>;
using Faults = SimulatedFirmware::Faults;

// Lower than the packaged firmware version, as the first test asserts, so the updater has the
// whole update to do.
constexpr juce::uint16 releaseBefore = 0x0150; // 1.5.0

// The simulator's default transmitter settings, with only the release number lowered.
SimulatedUnit::Settings oldTransmitter()
{
    auto settings = SimulatedUnit::transmitter();
    settings.releaseNumber = releaseBefore;
    return settings;
}

SimulatedUnit::Settings oldReceiver()
{
    auto settings = SimulatedUnit::receiver();
    settings.releaseNumber = releaseBefore;
    return settings;
}

// Copies a whole stream into bytes. The stream is dereferenced, so it must not be null.
Bytes readAll (std::unique_ptr<juce::InputStream> stream)
{
    juce::MemoryBlock block;
    stream->readIntoMemoryBlock (block);
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// command 0 matches every command of the report, so requestsOf(unit, 7) returns every OTA chunk.
std::vector<SimulatedRequest> requestsOf (SimulatedUnit& unit, juce::uint8 reportId, juce::uint8 command = 0)
{
    std::vector<SimulatedRequest> found;
    for (auto& request : unit.getWrittenReports())
        if (request.reportId == reportId && (command == 0 || request.getCommand() == command))
            found.push_back (request);
    return found;
}

int countOf (SimulatedUnit& unit, juce::uint8 reportId, juce::uint8 command = 0)
{
    return (int) requestsOf (unit, reportId, command).size();
}

// Progress only grows within one update and stays within 0 to 1.
void expectOrderedProgress (const std::vector<double>& seen)
{
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_GE (seen[i], 0.0) << i;
        EXPECT_LE (seen[i], 1.0) << i;
        // Zero is exempt from the growth check, so a drop back to 0 passes; every other value must
        // be above the one before it.
        if (i > 0 && seen[i] != 0.0)
        {
            EXPECT_GT (seen[i], seen[i - 1]) << i;
        }
    }
}

int countBetween (const std::vector<double>& seen, double low, double high)
{
    // Counts values strictly inside the range, with a 1e-9 margin so that values landing on low or
    // high are left out. For example, {0.25, 0.3, 0.5} between 0.25 and 0.5 gives 1.
    return (int) std::count_if (seen.begin(), seen.end(), [&] (double v) { return v > low + 1e-9 && v < high - 1e-9; });
}

class FirmwareUpdate : public ::testing::Test
{
protected:
    // Parses the updater's own copy of the image, so the expectations follow whichever archive is
    // embedded.
    std::vector<HexBlock> blocksOf (ImageType type) const { return loadHexBlocks (rig.updater.openImage (type)); }

    // Exactly one finished signal is allowed. Whatever the state, the updater must afterwards show
    // hidId -1, progress 1.0 and no running thread.
    void expectFinishedCleanly (State expected)
    {
        ASSERT_EQ (rig.finishedStates.size(), 1u);
        EXPECT_EQ (rig.finishedStates.back(), expected);
        EXPECT_EQ (rig.updater.hidId.get(), -1);
        EXPECT_EQ (rig.updater.progress.get(), 1.0);
        EXPECT_FALSE (rig.updater.isRunning());
        expectOrderedProgress (rig.progressSeen);
    }

    // Writes each block straight into simulated memory, with false for main and true for radio, so
    // that verification finds the images already in place.
    void preloadImages (SimulatedUnit& unit, ImageType main, ImageType radio)
    {
        for (const auto& block : blocksOf (main))
            SimulatedFirmware::writeMemory (unit, false, block.startAddress, block.data);
        for (const auto& block : blocksOf (radio))
            SimulatedFirmware::writeMemory (unit, true, block.startAddress, block.data);
    }

    FirmwareUpdateRig rig;
};
} // namespace

TEST_F (FirmwareUpdate, BringsATransmitterFromOneFiveZeroToThePackagedVersion)
{
    auto& unit = rig.addUnit (oldTransmitter());
    const auto id = SimulatedHidRig::idOf (unit);
    ASSERT_LT (rig.devices.getDeviceInfo (id)->version,
               getPackagedFirmwareVersion (makerVendorId, transmitterProductId));

    ASSERT_EQ (rig.update (unit), State::Done);
    expectFinishedCleanly (State::Done);
    // The update starts only once, from WaitForDevice.
    EXPECT_EQ (rig.startedStates, std::vector<State>{State::WaitForDevice});

    // The unit came back from its restart with the packaged version.
    ASSERT_TRUE (rig.devices.getDeviceInfo (id).has_value());
    // The same id is looked up again, so the unit came back under the id it had before its
    // restart.
    EXPECT_EQ (rig.devices.getDeviceInfo (id)->version,
               getPackagedFirmwareVersion (makerVendorId, transmitterProductId));

    // What the unit holds is what the images say, block by block.
    const auto main = blocksOf (ImageType::MainTransmitter);
    const auto radio = blocksOf (ImageType::RadioTransmitter);
    for (const auto& block : main)
        EXPECT_EQ (SimulatedFirmware::readMemory (unit, false, block.startAddress, (std::uint32_t) block.data.size()),
                   block.data);
    for (const auto& block : radio)
        EXPECT_EQ (SimulatedFirmware::readMemory (unit, true, block.startAddress, (std::uint32_t) block.data.size()),
                   block.data);
    EXPECT_EQ (SimulatedFirmware::getOtaImage (unit), readAll (rig.updater.openImage (ImageType::OtaTransmitter)));

    // 0.125 and 0.25 for the loaders, a step per block up to 0.5 and 0.75, then the chunks up to 1.
    const auto& seen = rig.progressSeen;
    ASSERT_GE (seen.size(), 5u);
    // The two loaders give exact steps of 0.125 and 0.25 before any block is handled.
    EXPECT_EQ (seen[0], 0.125);
    EXPECT_EQ (seen[1], 0.25);
    EXPECT_NE (std::find_if (seen.begin(), seen.end(), [] (double v) { return std::abs (v - 0.5) < 1e-9; }),
               seen.end());
    EXPECT_NE (std::find (seen.begin(), seen.end(), 0.75), seen.end());
    EXPECT_EQ (seen.back(), 1.0);
    // countBetween leaves out the endpoints, and the last block's step may land on 0.5 itself, so
    // N blocks guarantee only N-1 values strictly inside. For example, 8 blocks guarantee 7.
    EXPECT_GE (countBetween (seen, 0.25, 0.5), (int) main.size() - 1);
    EXPECT_GE (countBetween (seen, 0.5, 0.75), (int) radio.size() - 1);
    // Chunks are 1536 bytes, so a 4000-byte image takes ceil(2.6) = 3 chunks and at least 2 steps
    // strictly between 0.75 and 1.
    const auto chunks = (int) std::ceil (SimulatedFirmware::getOtaImage (unit).size() / 1536.0);
    EXPECT_GE (countBetween (seen, 0.75, 1.0), chunks - 1);
}

TEST_F (FirmwareUpdate, TalksToTheUnitFromItsOwnThread)
{
    auto& unit = rig.addUnit (oldReceiver());
    juce::String threadName;
    // Replaces the 'S' answer so that the handler can record which thread wrote the request, and
    // answers 'S', 'A' itself.
    unit.setHandler (1,
                     'S',
                     [&] (SimulatedUnit& u, const SimulatedRequest&)
                     {
                         const auto* thread = juce::Thread::getCurrentThread();
                         threadName = thread != nullptr ? thread->getThreadName() : "none";
                         u.queueReply (1, {'S', 'A'});
                     });

    ASSERT_EQ (rig.update (unit), State::Done);
    // The 'S' request was written from the updater's own "Firmware Updater" thread, not from the
    // message thread.
    EXPECT_EQ (threadName, "Firmware Updater");
}

TEST_F (FirmwareUpdate, UpdatesAReceiverWhoseLastOtaChunkEndsAtTheImagesEnd)
{
    auto& unit = rig.addUnit (oldReceiver());
    ASSERT_EQ (rig.update (unit), State::Done);
    expectFinishedCleanly (State::Done);

    const auto image = readAll (rig.updater.openImage (ImageType::OtaReceiver));
    EXPECT_EQ (SimulatedFirmware::getOtaImage (unit), image);

    // Only whole chunks travel: the last one is the image's final 1536 bytes.
    const auto chunks = requestsOf (unit, 7);
    ASSERT_FALSE (chunks.empty());
    // Every chunk is a full 1536 bytes and the last one ends at the image's end. For a 4000-byte
    // image, the last chunk therefore starts at byte 2464.
    EXPECT_EQ (chunks.back().payload, Bytes (image.end() - 1536, image.end()));
    for (const auto& chunk : chunks)
        EXPECT_EQ (chunk.payload.size(), 1536u);
}

TEST_F (FirmwareUpdate, OtaResumesWhereTheUnitSaysItStopped)
{
    auto& unit = rig.addUnit (oldTransmitter());
    const auto image = readAll (rig.updater.openImage (ImageType::OtaTransmitter));
    // Resumes at the start of the eleventh chunk, byte 15360, with at least one more whole chunk
    // after it.
    const std::uint32_t resumeAt = 10 * 1536;
    ASSERT_GT (image.size(), resumeAt + 1536);
    SimulatedFirmware::setOtaOffset (unit, resumeAt);

    ASSERT_EQ (rig.update (unit), State::Done);
    const auto chunks = requestsOf (unit, 7);
    ASSERT_FALSE (chunks.empty());
    EXPECT_EQ (chunks.front().payload, Bytes (image.begin() + resumeAt, image.begin() + resumeAt + 1536));
    // The count is the bytes left, divided by 1536 and rounded up. For a 20000-byte image, 4640
    // bytes are left, which takes 4 chunks.
    EXPECT_EQ (chunks.size(), (image.size() - resumeAt + 1535) / 1536);
}

TEST_F (FirmwareUpdate, FramesBothLoadersWithTheirLengthAndXor)
{
    auto& unit = rig.addUnit (oldTransmitter());
    ASSERT_EQ (rig.update (unit), State::Done);

    const auto written = unit.getWrittenReports();
    // The loaders follow the report 3 'U' command, whose argument is 'S'.
    const auto prepare =
        std::find_if (written.begin(),
                      written.end(),
                      [] (const SimulatedRequest& r) { return r.reportId == 3 && r.getCommand() == 'U'; });
    ASSERT_NE (prepare, written.end());
    EXPECT_EQ (prepare->payload[1], 'S');

    // Gather the bulk reports that follow the prepare command.
    Bytes stream;
    int reports = 0;
    // Collects the run of report 5s right after that command and takes the first 1072 bytes of
    // each.
    for (auto r = std::next (prepare); r != written.end() && r->reportId == 5; ++r, ++reports)
        stream.insert (stream.end(), r->payload.begin(), r->payload.begin() + 1072);

    size_t at = 0;
    int expectedReports = 0;
    for (int index : {0, 1})
    {
        const auto loader = readAll (openLoaderImage (index));
        // A frame is a two-byte little-endian length, the loader bytes and one XOR byte, so it is
        // loader.size() + 3 bytes long.
        const auto frameSize = loader.size() + 3;
        Bytes frame{(juce::uint8) loader.size(), (juce::uint8) (loader.size() >> 8)};
        frame.insert (frame.end(), loader.begin(), loader.end());
        // The XOR of every loader byte, starting from 0.
        frame.push_back (std::accumulate (loader.begin(), loader.end(), (juce::uint8) 0, std::bit_xor<juce::uint8>()));

        ASSERT_GE (stream.size(), at + frameSize);
        EXPECT_EQ (Bytes (stream.begin() + (long) at, stream.begin() + (long) (at + frameSize)), frame);

        // The rest of the frame's last report is zeros; the next frame starts a new report.
        const auto used = (frameSize + 1071) / 1072 * 1072;
        EXPECT_TRUE (std::all_of (stream.begin() + (long) (at + frameSize),
                                  stream.begin() + (long) (at + used),
                                  [] (juce::uint8 b) { return b == 0; }));
        // used is the frame rounded up to whole 1072-byte reports. A 76-byte loader gives a
        // 79-byte frame, which takes 1072 bytes, one report.
        at += used;
        expectedReports += (int) (used / 1072);
    }

    EXPECT_EQ (stream[0], 0x4C); // the 76-byte loader fits one report
    EXPECT_EQ (stream[1], 0x00);
    EXPECT_EQ (reports, expectedReports);
    // One report for the first loader and ten for the second, so the second frame is between 9649
    // and 10720 bytes long.
    EXPECT_EQ (expectedReports, 1 + 10);
}

TEST_F (FirmwareUpdate, VerifiesOddMainBlocksWithOneErasedByteAndRadioBlocksAsTheyAre)
{
    // With both images in place every block is verified (and found present, which needs the
    // unit's CRC over the same padded range).
    auto& unit = rig.addUnit (oldTransmitter());
    preloadImages (unit, ImageType::MainTransmitter, ImageType::RadioTransmitter);
    ASSERT_EQ (rig.update (unit), State::Done);

    const auto main = blocksOf (ImageType::MainTransmitter);
    const auto radio = blocksOf (ImageType::RadioTransmitter);
    // With the placeholder firmware the test requires an odd-sized block in each image, so the
    // padding rule below is exercised.
    if (isPlaceholderFirmware())
    {
        ASSERT_TRUE (std::any_of (main.begin(), main.end(), [] (auto& b) { return b.data.size() % 2 == 1; }));
        ASSERT_TRUE (std::any_of (radio.begin(), radio.end(), [] (auto& b) { return b.data.size() % 2 == 1; }));
    }
    // One 'V' per main block and one 'A' per radio block. No 'P' is sent, because every block was
    // found present.
    EXPECT_EQ (countOf (unit, 3, 'V'), (int) main.size());
    EXPECT_EQ (countOf (unit, 3, 'A'), (int) radio.size());
    EXPECT_EQ (countOf (unit, 3, 'P'), 0);

    // Each tuple holds the verify letter, that image's blocks, and whether odd sizes are padded.
    for (const auto& [letter, blocks, padOdd] : {std::tuple{'V', main, true}, std::tuple{'A', radio, false}})
    {
        for (const auto& request : requestsOf (unit, 3, (juce::uint8) letter))
        {
            // After the command byte, the payload holds the start address at bytes 1 to 4 and the
            // length at bytes 5 to 8, both little-endian.
            const auto start = juce::ByteOrder::littleEndianInt (request.payload.data() + 1);
            const auto block =
                std::find_if (blocks.begin(), blocks.end(), [&] (auto& b) { return b.startAddress == start; });
            ASSERT_NE (block, blocks.end()) << letter << " " << start;
            const auto size = (std::uint32_t) block->data.size();
            // An odd main block is verified one byte longer, for example 301 as 302, while radio
            // blocks keep their own size.
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (request.payload.data() + 5),
                       padOdd && size % 2 == 1 ? size + 1 : size);
        }
    }
}

TEST_F (FirmwareUpdate, WritesWholePagesFilledWithErasedBytes)
{
    auto& unit = rig.addUnit (oldTransmitter());
    ASSERT_EQ (rig.update (unit), State::Done);

    const auto main = blocksOf (ImageType::MainTransmitter);
    const auto written = unit.getWrittenReports();
    size_t blockIndex = 0;

    for (auto r = written.begin(); r != written.end(); ++r)
    {
        // Only main block headers are checked here; they arrive in the same order as the image's
        // blocks.
        if (r->reportId != 3 || r->getCommand() != 'P')
            continue;

        ASSERT_LT (blockIndex, main.size());
        const auto& block = main[blockIndex++];
        const auto length = juce::ByteOrder::littleEndianInt (r->payload.data() + 5);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (r->payload.data() + 1), block.startAddress);
        // The length is rounded up to whole 256-byte pages, so a 300-byte block is written as 512.
        EXPECT_EQ (length, (block.data.size() + 255) / 256 * 256);
        EXPECT_EQ (r->payload[9], 0);  // radio flag
        EXPECT_EQ (r->payload[10], 0); // header only
        EXPECT_EQ (r->payload[11], 1); // main flag

        // The data that follows the header, from the length-prefixed bulk reports.
        Bytes data;
        for (auto d = std::next (r); d != written.end() && d->reportId == 5; ++d)
        {
            // Each bulk report starts with a two-byte little-endian count of at most 1070 data
            // bytes.
            const auto count = (size_t) (d->payload[0] | (d->payload[1] << 8));
            ASSERT_LE (count, 1070u);
            data.insert (data.end(), d->payload.begin() + 2, d->payload.begin() + 2 + (long) count);
        }

        ASSERT_EQ (data.size(), length);
        EXPECT_EQ (Bytes (data.begin(), data.begin() + (long) block.data.size()), block.data);
        // The bytes after the block's own data up to the page end are 0xFF.
        EXPECT_TRUE (
            std::all_of (data.begin() + (long) block.data.size(), data.end(), [] (auto b) { return b == 0xFF; }));
    }

    EXPECT_EQ (blockIndex, main.size());

    // The radio image is prepared once with an empty header-only command before its blocks.
    const auto radioWrites = requestsOf (unit, 3, 'N');
    // One 'N' per radio block, plus the single header-only one that comes first.
    ASSERT_EQ (radioWrites.size(), blocksOf (ImageType::RadioTransmitter).size() + 1);
    // The first 'N' has start address 0, length 0, radio flag 0 and header-only flag 1; the block
    // writes that follow have radio flag 1 and main flag 0.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (radioWrites[0].payload.data() + 1), 0u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (radioWrites[0].payload.data() + 5), 0u);
    EXPECT_EQ (radioWrites[0].payload[9], 0);
    EXPECT_EQ (radioWrites[0].payload[10], 1);
    EXPECT_EQ (radioWrites[1].payload[9], 1);
    EXPECT_EQ (radioWrites[1].payload[11], 0);
}

TEST_F (FirmwareUpdate, ImagesAlreadyInPlaceAreNotWrittenButTheOtaStillRuns)
{
    auto& unit = rig.addUnit (oldTransmitter());
    preloadImages (unit, ImageType::MainTransmitter, ImageType::RadioTransmitter);

    ASSERT_EQ (rig.update (unit), State::Done);
    expectFinishedCleanly (State::Done);

    // Nothing is written, the main blocks are still verified once each, and OTA chunks are still
    // sent.
    EXPECT_EQ (countOf (unit, 3, 'P'), 0);
    EXPECT_EQ (countOf (unit, 3, 'N'), 0);
    EXPECT_EQ (countOf (unit, 3, 'V'), (int) blocksOf (ImageType::MainTransmitter).size());
    EXPECT_GT (countOf (unit, 7), 0);

    const auto& seen = rig.progressSeen;
    ASSERT_GE (seen.size(), 4u);
    // With both images skipped, progress goes straight through 0.5 and 0.75.
    EXPECT_EQ (std::vector<double> (seen.begin(), seen.begin() + 4), (std::vector<double>{0.125, 0.25, 0.5, 0.75}));
}

TEST_F (FirmwareUpdate, ABlockWhoseChecksumDiffersHasTheWholeImageWritten)
{
    auto& unit = rig.addUnit (oldTransmitter());
    preloadImages (unit, ImageType::MainTransmitter, ImageType::RadioTransmitter);
    Faults faults;
    faults.badCrc = true;
    SimulatedFirmware::setFaults (unit, faults);

    ASSERT_EQ (rig.update (unit), State::Done);
    // Verification stops at the first mismatch. After it, every main block is written and the
    // whole radio image is written as well, including its preparing 'N'.
    EXPECT_EQ (countOf (unit, 3, 'V'), 1);
    EXPECT_EQ (countOf (unit, 3, 'P'), (int) blocksOf (ImageType::MainTransmitter).size());
    EXPECT_EQ (countOf (unit, 3, 'N'), (int) blocksOf (ImageType::RadioTransmitter).size() + 1);
}

TEST_F (FirmwareUpdate, StraysAmongCreditsAndAcknowledgementsAreDropped)
{
    auto& unit = rig.addUnit (oldReceiver());
    Faults faults;
    faults.strayCredits = true;
    faults.strayAcks = true;
    SimulatedFirmware::setFaults (unit, faults);

    // With stray credits and acknowledgements mixed in, the main image must still arrive byte for
    // byte.
    ASSERT_EQ (rig.update (unit), State::Done);
    for (const auto& block : blocksOf (ImageType::MainReceiver))
        EXPECT_EQ (SimulatedFirmware::readMemory (unit, false, block.startAddress, (std::uint32_t) block.data.size()),
                   block.data);
}

TEST_F (FirmwareUpdate, SFailingEveryTimeRebootsFiveTimesAndFailsOnTheSixth)
{
    auto& unit = rig.addUnit (oldTransmitter());
    Faults faults;
    faults.refused = {'S'};
    SimulatedFirmware::setFaults (unit, faults);

    ASSERT_EQ (rig.update (unit), State::Failed);
    expectFinishedCleanly (State::Failed);
    // 'S' is refused every time: six attempts, with a reboot after each, and nothing on report 3.
    EXPECT_EQ (countOf (unit, 1, 'S'), 6);
    EXPECT_EQ (countOf (unit, 1, 'R'), 6); // five retries and the failure's own
    EXPECT_EQ (countOf (unit, 3), 0);
}

TEST_F (FirmwareUpdate, ALoaderUploadThatSeemsToFailGoesOnWhenTheLoaderReportsReady)
{
    auto& unit = rig.addUnit (oldReceiver());
    Faults faults;
    faults.lastBlobAckMissing = true;
    SimulatedFirmware::setFaults (unit, faults);

    ASSERT_EQ (rig.update (unit), State::Done);
    // The loader upload is sent once and not repeated. Block writes follow, because the loader
    // reports ready.
    EXPECT_EQ (countOf (unit, 3, 'U'), 1);
    EXPECT_GT (countOf (unit, 3, 'P'), 0);
}

TEST_F (FirmwareUpdate, AThreadKeptFromTheProcessorStillReadsTheReplyToItsInstallCommand)
{
    // A busy machine keeps the updater's thread away between its install command and the read of
    // the reply, up to half a second of real time. Whatever the rig does meanwhile (a restart of
    // the unit would take the reply with it) must wait until the thread pauses on its own.
    auto& unit = rig.addUnit (oldTransmitter());
    std::atomic<bool> driverRan{false};
    bool driverRanMidStep = false;

    unit.setHandler (1,
                     Vel2::Command::installOta,
                     [&] (SimulatedUnit& u, const SimulatedRequest& request)
                     {
                         (*SimulatedHandlerTable::shared().find (request.reportId, request.getCommand())) (u, request);
                         // The posted call can only run when the driver dispatches messages, so
                         // driverRan shows whether the driver ran while the handler still held the
                         // updater's thread.
                         juce::MessageManager::callAsync ([&] { driverRan = true; });

                         // Waits up to 500 ms of real time, to stand for a thread kept away from
                         // the processor.
                         for (int waited = 0; waited < 500 && !driverRan; ++waited)
                             juce::Thread::sleep (1);

                         driverRanMidStep = driverRan;
                     });

    ASSERT_EQ (rig.update (unit), State::Done);
    EXPECT_FALSE (driverRanMidStep);
    EXPECT_EQ (countOf (unit, 1, Vel2::Command::installOta), 1);
    // The install reply was read, so no reboot command follows and the unit reboots exactly once.
    EXPECT_EQ (countOf (unit, 1, Vel2::Command::reboot), 0);
    EXPECT_EQ (SimulatedFirmware::getNumReboots (unit), 1);
}

TEST_F (FirmwareUpdate, AUnitThatNeverComesBackFailsWithinTheTimeLimit)
{
    auto& unit = rig.addUnit (oldTransmitter());
    Faults faults;
    faults.refused = {'S'};
    faults.neverComesBack = true;
    SimulatedFirmware::setFaults (unit, faults);

    const auto begin = rig.clock.getMilliseconds();
    ASSERT_EQ (rig.update (unit), State::Failed);
    expectFinishedCleanly (State::Failed);

    // The first reboot (its unanswered 'R' waits 2 s, then a 1 s pause), 5 s for the unit to come
    // back, the failure's reboot (1 s, its 'R' cannot be written) and the step pauses.
    EXPECT_LE (rig.clock.getMilliseconds() - begin, 10500u);
    // The unit never comes back, so 'S' is not retried after the first reboot.
    EXPECT_EQ (countOf (unit, 1, 'S'), 1);
    EXPECT_EQ (SimulatedFirmware::getNumReboots (unit), 1);
}

namespace
{
struct FaultCase
{
    const char* name;
    Faults faults;
    State expected;
    // What the unit must (not) have been sent.
    juce::uint8 reportId;
    juce::uint8 command;
    int expectedCount;

    // gtest calls PrintTo for a parameter in its messages, so failures show the case name.
    friend void PrintTo (const FaultCase& c, std::ostream* out) { *out << c.name; }
};

// Builds a Faults from a lambda, so each case sets only its own fields within one expression.
Faults with (std::function<void (Faults&)> change)
{
    Faults faults;
    change (faults);
    return faults;
}

class FirmwareUpdateFaults : public FirmwareUpdate, public ::testing::WithParamInterface<FaultCase>
{
};
} // namespace

TEST_P (FirmwareUpdateFaults, EndInFailedOrABoundedRetry)
{
    const auto& c = GetParam();
    auto& unit = rig.addUnit (oldReceiver());
    SimulatedFirmware::setFaults (unit, c.faults);

    ASSERT_EQ (rig.update (unit), c.expected);
    expectFinishedCleanly (c.expected);
    // reportId with command 0 counts every report of that id, so report 7 with 0 counts OTA
    // chunks.
    EXPECT_EQ (countOf (unit, c.reportId, c.command), c.expectedCount);
}

// Worked reading: silentOtaOffset fails after six attempts, each ending in a reboot 'R'.
// otaStatusFault fails without sending any 'Z'. otaOffsetPastTheImage fails before any chunk goes
// out.
INSTANTIATE_TEST_SUITE_P (
    Steps,
    FirmwareUpdateFaults,
    ::testing::Values (
        // A silent 'O' costs a 5 s wait each time: six attempts, six reboots.
        FaultCase{"silentOtaOffset", with ([] (Faults& f) { f.silent = {'O'}; }), State::Failed, 1, 'R', 6},
        FaultCase{"wrongLetterForS", with ([] (Faults& f) { f.wrongLetter = {'S'}; }), State::Failed, 1, 'R', 6},
        FaultCase{"loaderNeverReady", with ([] (Faults& f) { f.loaderNeverReady = true; }), State::Failed, 3, 'V', 0},
        // A verify that never answers fails the step; nothing is ever written.
        FaultCase{"silentVerify", with ([] (Faults& f) { f.silent = {'V'}; }), State::Failed, 3, 'P', 0},
        FaultCase{"refusedVerify", with ([] (Faults& f) { f.refused = {'V'}; }), State::Failed, 3, 'P', 0},
        FaultCase{"silentBlockHeader", with ([] (Faults& f) { f.silent = {'P'}; }), State::Failed, 3, 'P', 6},
        // OTA failures end the update after six attempts, although every reboot succeeds.
        FaultCase{"otaStatusInvalid", with ([] (Faults& f) { f.otaFinalStatus = 'I'; }), State::Failed, 1, 'R', 6},
        FaultCase{"otaStatusFault", with ([] (Faults& f) { f.otaFinalStatus = 'F'; }), State::Failed, 1, 'Z', 0},
        FaultCase{
            "otaOffsetPastTheImage", with ([] (Faults& f) { f.otaOffsetReply = 0x7FFFFFFF; }), State::Failed, 7, 0, 0},
        FaultCase{"silentZ", with ([] (Faults& f) { f.silent = {'Z'}; }), State::Failed, 1, 'Z', 6},
        // The restart command is not retried.
        FaultCase{"refusedRestart", with ([] (Faults& f) { f.refused = {'7'}; }), State::Failed, 1, '7', 1},
        // A unit that only ever answers offsets ends the upload when less than a chunk is left.
        FaultCase{"otaWithoutStatus", with ([] (Faults& f) { f.otaFinalStatus = 0; }), State::Done, 1, 'Z', 1},
        // 'C' asks for the next offset as 'A' does; a reply of another kind fails the upload at its first chunk,
        // and so does one that is not in within 2000 ms: six attempts of one chunk each.
        FaultCase{
            "otaOffsetsStartingWithC", with ([] (Faults& f) { f.otaOffsetLetter = 'C'; }), State::Done, 1, 'Z', 1},
        FaultCase{
            "otaReplyOfAnUnknownKind", with ([] (Faults& f) { f.otaOffsetLetter = 'X'; }), State::Failed, 7, 0, 6},
        FaultCase{
            "otaRepliesJustWithin2000Ms", with ([] (Faults& f) { f.otaReplyDelayMs = 1990; }), State::Done, 1, 'Z', 1},
        FaultCase{"otaReplyAfter2000Ms", with ([] (Faults& f) { f.otaReplyDelayMs = 2010; }), State::Failed, 7, 0, 6}),
    CaseName());

TEST_F (FirmwareUpdate, OtaFailuresAreCountedAcrossReboots)
{
    auto& unit = rig.addUnit (oldTransmitter());
    Faults faults;
    faults.otaFinalStatus = 'I';
    SimulatedFirmware::setFaults (unit, faults);

    ASSERT_EQ (rig.update (unit), State::Failed);
    // The simulated firmware counts OTA starts across reboots: six, one for each attempt.
    EXPECT_EQ (SimulatedFirmware::getNumOtaStarts (unit), 6);
}

TEST_F (FirmwareUpdate, AnOtaOffsetAtTheImagesEndIsTheNormalEnd)
{
    auto& unit = rig.addUnit (oldTransmitter());
    Faults faults;
    // An offset equal to the image size leaves nothing to send: no chunk goes out, the update ends
    // Done and progress reaches 1.
    faults.otaOffsetReply = (std::uint32_t) readAll (rig.updater.openImage (ImageType::OtaTransmitter)).size();
    SimulatedFirmware::setFaults (unit, faults);

    ASSERT_EQ (rig.update (unit), State::Done);
    EXPECT_EQ (countOf (unit, 7), 0);
    EXPECT_EQ (rig.progressSeen.back(), 1.0);
}

TEST_F (FirmwareUpdate, AFinishedUpdateNeedsANewUnitToStartAgain)
{
    auto& unit = rig.addUnit (oldTransmitter());
    ASSERT_EQ (rig.update (unit), State::Done);
    ASSERT_EQ (rig.updater.hidId.get(), -1);
    unit.clearWrittenReports();

    // After Done, hidId is -1, so a new start is reported Failed as both started and finished
    // state, and nothing is written.
    rig.updater.start();
    ASSERT_TRUE (rig.runUntil ([&] { return rig.finishedStates.size() == 2; }));
    EXPECT_EQ (rig.startedStates.back(), State::Failed);
    EXPECT_EQ (rig.finishedStates.back(), State::Failed);
    EXPECT_TRUE (unit.getWrittenReports().empty());
}

TEST_F (FirmwareUpdate, SendCommandGivesItsOwnReplyOnTheMessageThread)
{
    auto& unit = rig.addUnit (oldTransmitter());
    // The unit is set to answer queries with 7, which the '8' reply carries at byte 2.
    SimulatedFirmware::setQueryAnswers (unit, 7, 0);
    const auto id = SimulatedHidRig::idOf (unit);
    HidDevices::ScopedOpen open (rig.devices, id);

    // sendCommand is called on the message thread with a 2000 ms limit, and the reply it returns
    // starts with its own letter.
    const auto reply8 = rig.updater.sendCommand ('8', id, 2000);
    ASSERT_TRUE (reply8.has_value());
    EXPECT_EQ ((*reply8)[0], '8');
    EXPECT_EQ ((*reply8)[2], 7);

    Faults faults;
    faults.refused = {'6'};
    SimulatedFirmware::setFaults (unit, faults);
    // A refused command gives no reply value.
    EXPECT_FALSE (rig.updater.sendCommand ('6', id, 2000).has_value());
}

namespace
{
struct DeletionCase
{
    const char* name;
    // The moment: when the unit has taken the nth report of this id and command (0: any command).
    juce::uint8 reportId;
    juce::uint8 command;
    // The count at which the moment comes, among the requests the handler sees.
    int nth;
    // Whether the updater's thread is held at its next wait for the unit, in the middle of the
    // transfer; otherwise the deletion comes while it pauses between its own steps.
    bool holdInTransfer;

    friend void PrintTo (const DeletionCase& c, std::ostream* out) { *out << c.name; }
};

/** An update on a simulated unit in lockstep, whose updater the test deletes part-way. Message thread. */
class FirmwareUpdateDeleted : public ::testing::TestWithParam<DeletionCase>
{
protected:
    // unitsAreSimulated lets the update reach simulated units; the placeholder test at the end
    // shows a Failed update with nothing written when it is false.
    FirmwareUpdateDeleted()
    {
        VEL2FirmwareUpdater::Options options;
        options.temporaryRoot = folder.getFile();
        options.unitsAreSimulated = true;
        folder.getFile().createDirectory();
        updater = std::make_unique<VEL2FirmwareUpdater> (devices, options);
    }

    ~FirmwareUpdateDeleted() override
    {
        // Releasing first lets a thread that is held or waiting on the clock run on, so destroying
        // the updater can stop it.
        clock.release();
        updater.reset();
        folder.getFile().deleteRecursively();
    }

    /** Runs the update, as FirmwareUpdateRig does, until the moment has come and the updater's thread waits. */
    bool runUntilTheMoment (SimulatedUnit& unit, const std::atomic<bool>& reached)
    {
        // One driver step per round, capped at 20000 rounds.
        for (int round = 0; round < 20000; ++round)
        {
            // Whether between steps or held, the thread waits for the clock: nothing moves meanwhile.
            if (!clock.waitForSleeper (10000))
                return false;

            if (reached)
                return true;

            // Delivers posted messages, lets the simulated firmware run its pending work, picks up
            // units that came back, then moves the clock to the next wake.
            MessagePump::dispatchPending();
            SimulatedFirmware::service (unit);
            devices.rescan();
            clock.advanceToNextWake();
        }

        return false;
    }

    LockstepClock clock;
    juce::TemporaryFile folder;
    // The backend is built on the lockstep clock before being moved into devices, and simulator
    // keeps a reference to it, which stays valid while devices owns the backend.
    std::unique_ptr<SimulatedHidBackend> backend = std::make_unique<SimulatedHidBackend> (clock);
    SimulatedHidBackend& simulator = *backend;
    HidDevices devices{std::move (backend), clock};
    // Declared last, so it is destroyed before devices and clock, although the destructor already
    // resets it first.
    std::unique_ptr<VEL2FirmwareUpdater> updater;
};
} // namespace

TEST_P (FirmwareUpdateDeleted, StopsItsThreadLeavesTheUnitClosedAndReportsNothing)
{
    const auto& c = GetParam();
    auto& unit = simulator.addUnit (oldTransmitter());
    devices.rescan();

    // Every reply is waited for, where a held thread stops.
    SimulatedUnit::Faults slowReplies;
    slowReplies.replyDelayMs = 1;
    unit.setFaults (slowReplies);

    std::atomic<bool> reached{false};
    int seen = 0;
    // Passes the request on to the shared handler so the unit still answers normally, then counts
    // it and marks the moment at the nth request.
    const SimulatedHandler atTheMoment = [&] (SimulatedUnit& u, const SimulatedRequest& request)
    {
        if (const auto* handler = SimulatedHandlerTable::shared().find (request.reportId, request.getCommand()))
            (*handler) (u, request);

        if (++seen == c.nth)
        {
            if (c.holdInTransfer)
                clock.holdWorkers();
            reached = true;
        }
    };

    // Command 0 means any command of the report, so a report-wide handler is used.
    if (c.command == 0)
        unit.setReportHandler (c.reportId, atTheMoment);
    else
        unit.setHandler (c.reportId, c.command, atTheMoment);

    int finished = 0, progressChanges = 0;
    updater->finished.connect ([&] (State) { ++finished; });
    updater->progress.changed.connect ([&] (double) { ++progressChanges; });
    updater->hidId.set (SimulatedHidRig::idOf (unit));
    updater->start();
    ASSERT_TRUE (runUntilTheMoment (unit, reached));
    const auto changesBefore = progressChanges;

    // Deleted while its thread waits on the clock.
    updater.reset();
    const auto reportsAfter = unit.getWrittenReports().size();

    // What the updater posted before it went finds it gone; its thread writes nothing more.
    MessagePump::dispatchPending();
    // Releases anything still held and gives a surviving thread 50 ms of real time to act, which
    // the checks below would see.
    clock.release();
    juce::Thread::sleep (50);
    EXPECT_EQ (finished, 0);
    EXPECT_EQ (progressChanges, changesBefore);
    EXPECT_EQ (unit.getNumOpenConnections(), 0);
    EXPECT_EQ (unit.getWrittenReports().size(), reportsAfter);
}

INSTANTIATE_TEST_SUITE_P (Moments,
                          FirmwareUpdateDeleted,
                          ::testing::Values (DeletionCase{"duringABlockWrite", 3, 'P', 2, true},
                                             DeletionCase{"duringTheOtaUpload", 7, 0, 3, true},
                                             DeletionCase{"duringThePauseAfterTheRestartCommand", 1, 'Z', 1, false}),
                          CaseName());

TEST (FirmwareUpdatePlaceholder, NeverReachesAUnitThatIsNotSimulated)
{
    if (!isPlaceholderFirmware())
        GTEST_SKIP() << "a real archive is embedded";

    // false turns unitsAreSimulated off; with the placeholder archive, the update fails at its
    // start without opening the unit.
    FirmwareUpdateRig rig (false);
    auto& unit = rig.addUnit (oldTransmitter());

    ASSERT_EQ (rig.update (unit), State::Failed);
    EXPECT_EQ (rig.startedStates, std::vector<State>{State::Failed});
    EXPECT_TRUE (unit.getWrittenReports().empty());
    EXPECT_EQ (unit.getNumOpenConnections(), 0);
}

namespace
{
// Builds a zip in memory from name-to-text entries. The true argument makes each stream copy its
// text, and the builder owns the streams it is given.
juce::MemoryBlock archiveWith (const std::map<juce::String, juce::String>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true),
                          0,
                          name,
                          juce::Time (2025, 0, 1, 12, 0));

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

struct ArchiveCase
{
    const char* name;
    std::map<juce::String, juce::String> entries;
};

class FirmwareUpdateArchive : public ::testing::TestWithParam<ArchiveCase>
{
};
} // namespace

TEST_P (FirmwareUpdateArchive, AMissingOrUnreadableImageFailsItsStep)
{
    // Each case keeps a small radio image and breaks only the main one: it is missing, not Intel
    // HEX, or holds no data.
    FirmwareUpdateRig rig (true, archiveWith (GetParam().entries));
    auto& unit = rig.addUnit (oldReceiver());

    ASSERT_EQ (rig.update (unit), State::Failed);
    // Failing the main image's step stops the update before any page, radio or OTA write.
    EXPECT_EQ (countOf (unit, 3, 'P'), 0);
    EXPECT_EQ (countOf (unit, 3, 'N'), 0);
    EXPECT_EQ (countOf (unit, 7), 0);
}

INSTANTIATE_TEST_SUITE_P (Images,
                          FirmwareUpdateArchive,
                          ::testing::Values (ArchiveCase{"noMainImage",
                                                         {{"nRF52Fp_v0020.hex", ":0100000055AA\n:00000001FF"}}},
                                             ArchiveCase{"mainImageIsNotIntelHex",
                                                         {{"OlvinFp-no-nrf_v0020.spihex", "not a hex file"},
                                                          {"nRF52Fp_v0020.hex", ":0100000055AA\n:00000001FF"}}},
                                             ArchiveCase{"emptyMainImage",
                                                         {{"OlvinFp-no-nrf_v0020.spihex", ":00000001FF"},
                                                          {"nRF52Fp_v0020.hex", ":0100000055AA\n:00000001FF"}}}),
                          CaseName());

TEST (FirmwareUpdater, OpensImagesByTheirNamePartsAndMakesAnEmptyPrivateFolder)
{
    // A fresh temporary path. Creating the left-over file also creates the folders above it.
    const auto root = juce::File::createTempFile ("updater-root");
    const auto folder = root.getChildFile ("ZELKVEL2");
    // A left-over file, which the updater must clear out of its folder.
    ASSERT_TRUE (folder.getChildFile ("left/over.bin").create());

    {
        SimulatedHidRig hid;
        VEL2FirmwareUpdater::Options options;
        options.temporaryRoot = root;
        VEL2FirmwareUpdater updater (hid.devices, options);

        EXPECT_EQ (updater.getTemporaryFolder(), folder);
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

        // Opens the packaged receiver archive directly to compare each entry's size with what
        // openImage returns.
        juce::ZipFile zip (openFirmwareImage (makerVendorId, receiverProductId).release(), true);
        // Each image type paired with the archive entry it must open.
        const std::pair<ImageType, const char*> expected[] = {
            {ImageType::MainReceiver, "OlvinFp-no-nrf_v0020.spihex"},
            {ImageType::NvsReceiver, "OlvinFp_v0020_NvsSector_default_and_asrc.hex"},
            {ImageType::MainTransmitter, "OlvinPp-no-nrf_v0020.spihex"},
            {ImageType::NvsTransmitter, "OlvinPp_v0020_NvsSector_default_and_biquad_coeffs_enabled.hex"},
            {ImageType::RadioReceiver, "nRF52Fp_v0020.hex"},
            {ImageType::RadioTransmitter, "nRF52Pp_v0020.hex"},
            {ImageType::OtaReceiver, "vel2_rx_1.68_ota.bin"},
            {ImageType::OtaTransmitter, "vel2_tx_1.68_ota.bin"},
        };

        for (const auto& [type, name] : expected)
        {
            auto stream = updater.openImage (type);
            ASSERT_NE (stream, nullptr) << name;
            const auto* entry = zip.getEntry (name);
            ASSERT_NE (entry, nullptr) << name;
            EXPECT_EQ (stream->getTotalLength(), entry->uncompressedSize) << name;
        }

        // Values outside the eight listed types open nothing.
        EXPECT_EQ (updater.openImage ((ImageType) 8), nullptr);
        EXPECT_EQ (updater.openImage ((ImageType) -1), nullptr);
    }

    // The folder stays after the updater is destroyed, so the test removes the root itself.
    EXPECT_TRUE (folder.isDirectory()); // stays on disk
    root.deleteRecursively();
}

TEST (FirmwareUpdaterRealTime, UpdatesAReceiverOnTheSystemClock)
{
    // Built without a clock, so the backend and devices run on real time.
    auto backend = std::make_unique<SimulatedHidBackend>();
    auto& simulator = *backend;
    HidDevices devices (std::move (backend));
    const auto root = juce::File::createTempFile ("updater-real-time");

    {
        VEL2FirmwareUpdater::Options options;
        options.temporaryRoot = root;
        options.unitsAreSimulated = true;
        VEL2FirmwareUpdater updater (devices, options);

        auto& unit = simulator.addUnit (oldReceiver());
        devices.rescan();

        std::optional<State> finished;
        updater.finished.connect ([&] (State state) { finished = state; });
        updater.hidId.set (SimulatedHidRig::idOf (unit));
        updater.start();

        // HidDevices rescans on its own 250 ms timer; the unit's reboots follow the real clock.
        EXPECT_TRUE (MessagePump::runUntil (
            [&]
            {
                // Lets the simulated firmware do its pending work on each pumping round, within a
                // 30 s limit.
                SimulatedFirmware::service (unit);
                return finished.has_value();
            },
            30000));
        EXPECT_EQ (finished, State::Done);
        EXPECT_EQ (updater.progress.get(), 1.0);
    }

    root.deleteRecursively();
}
