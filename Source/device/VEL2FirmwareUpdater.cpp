#include "device/VEL2FirmwareUpdater.h"

#include "device/BulkTransfer.h"
#include "device/FirmwareImages.h"
#include "device/KnownDevice.h"
#include "platform/PrivateFolder.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace
{
using State = VEL2FirmwareUpdater::State;

constexpr int stepIntervalMs = 500;
constexpr juce::uint32 stateTimeLimitMs = 5000;
constexpr int maxRetries = 5;
constexpr int pauseSliceMs = 100;
constexpr int rebootPauseMs = 1000;
constexpr int otaRestartPauseMs = 5000;
constexpr int completionPauseMs = 500;
constexpr juce::uint32 commandTimeoutMs = 2000;
constexpr juce::uint32 otaOffsetTimeoutMs = 5000;
constexpr juce::uint32 otaReplyTimeoutMs = 2000;
constexpr int otaChunkSize = 1536;

constexpr juce::uint8 loaderReportId = 3;
constexpr juce::uint8 otaReportId = 7;
constexpr int loaderCommandSize = 16;

// What the archive entry of each image type has in its name (all parts must occur).
const juce::StringArray& namePartsOf (VEL2FirmwareUpdater::ImageType type)
{
    static const juce::StringArray parts[] = {
        {"nRF52Fp"},
        {"nRF52Pp"},
        {"vel2_rx", "_ota"},
        {"vel2_tx", "_ota"},
        {"OlvinFp", "_NvsSector_"},
        {"OlvinFp", "-no-nrf"},
        {"OlvinPp", "_NvsSector_"},
        {"OlvinPp", "-no-nrf"},
    };
    static const juce::StringArray invalid{"INVALID_TOKEN"};
    const auto index = (size_t) type;
    return index < std::size (parts) ? parts[index] : invalid;
}

void writeLittleEndian32 (juce::uint8* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = (juce::uint8) (value >> (8 * i));
}

bool shouldStop()
{
    return juce::Thread::currentThreadShouldExit();
}
} // namespace

VEL2FirmwareUpdater::VEL2FirmwareUpdater (HidDevices& devices) : VEL2FirmwareUpdater (devices, Options()) {}

VEL2FirmwareUpdater::VEL2FirmwareUpdater (HidDevices& devices, Options opts)
    : juce::TimeSliceClient(), hid (devices), options (std::move (opts))
{
    std::unique_ptr<juce::InputStream> stream;
    if (options.archive.isEmpty())
        stream = openFirmwareImage (makerVendorId, receiverProductId);
    else
        stream = std::make_unique<juce::MemoryInputStream> (options.archive, false);

    if (stream != nullptr)
        archive = std::make_unique<juce::ZipFile> (stream.release(), true);

    const auto root = options.temporaryRoot != juce::File()
                          ? options.temporaryRoot
                          : juce::File::getSpecialLocation (juce::File::tempDirectory);
    tempFolder = root.getChildFile ("ZELKVEL2");
    recreatePrivateFolder (tempFolder);

    startTime = now();
    hidIdConnection = hidId.changed.connectMethod (this, &VEL2FirmwareUpdater::hidIdChanged);

    thread = std::make_unique<juce::TimeSliceThread> ("Firmware Updater");
    thread->startThread();
}

VEL2FirmwareUpdater::~VEL2FirmwareUpdater()
{
    *alive = false;
    hidId.changed.disconnect (hidIdConnection);

    // The running step sees the request at its next wait and returns without acting on the unit.
    thread->signalThreadShouldExit();
    thread->notify();
    thread->removeTimeSliceClient (this);
    open.reset();
    thread->waitForThreadToExit (-1);
    thread.reset();
}

void VEL2FirmwareUpdater::start()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (running)
    {
        jassertfalse; // one update at a time
        return;
    }

    deviceId = hidId.get();
    const bool supported = Vel2::getDeviceKind (hid, deviceId) != Vel2::DeviceKind::None;

    // Invented firmware never reaches a real unit: refused before anything is sent to it.
    refused = supported && isPlaceholderFirmware() && !options.unitsAreSimulated;
    const auto first = supported && !refused ? State::WaitForDevice : State::Failed;
    state = first;

    startTime = now();
    progressValue = 0.0;
    progress.set (0.0);
    retries = 0;
    otaFailures = 0;
    otaOffset = 0;
    running = true;

    // The state it started in: the thread may have taken its first step by the time listeners hear.
    thread->addTimeSliceClient (this);
    started.emit (first);
}

std::optional<Vel2::CommandReport> VEL2FirmwareUpdater::sendCommand (juce::uint8 letter, int id, juce::uint32 timeoutMs)
{
    return Vel2::sendCommand (hid, id, letter, timeoutMs);
}

std::unique_ptr<juce::InputStream> VEL2FirmwareUpdater::openImage (ImageType type) const
{
    if (archive == nullptr)
        return nullptr;

    const auto& parts = namePartsOf (type);

    for (int i = 0; i < archive->getNumEntries(); ++i)
    {
        const auto& name = archive->getEntry (i)->filename;

        if (std::all_of (parts.begin(), parts.end(), [&] (const juce::String& part) { return name.contains (part); }))
            return std::unique_ptr<juce::InputStream> (archive->createStreamForEntry (i));
    }

    return nullptr;
}

int VEL2FirmwareUpdater::useTimeSlice()
{
    if (state == State::Idle)
        return stepIntervalMs; // finished; the posted completion takes the updater off the thread

    step();

    // A completed update is taken off the thread by a posted call, which must not wait for a pause.
    if (state == State::Idle)
        return stepIntervalMs;

    // The wait between steps runs on the transport's clock, so that tests can run it at once.
    pause (stepIntervalMs);
    return 0;
}

void VEL2FirmwareUpdater::step()
{
    const auto current = state.load();

    if (now() - startTime >= stateTimeLimitMs &&
        (current == State::WaitForDevice || current == State::CheckLoader || current == State::Restart))
        state = State::Failed;

    switch (state.load())
    {
        case State::WaitForDevice:
            if (isUnitPresent())
                state = State::ReadOtaOffset;
            break;

        case State::ReadOtaOffset:
            if (readOtaOffset())
                succeed (State::UploadLoader);
            else
                retryAfterReboot (false);
            break;

        case State::UploadLoader:
            if (uploadLoader())
                succeed (State::CheckLoader);
            else if (++retries > maxRetries)
            {
                state = State::Failed;
            }

            // A loader that reports ready is used even when its upload seemed to fail.
            if (isLoaderReady())
                state = State::WriteMainImage;
            break;

        case State::CheckLoader:
            if (isLoaderReady())
                state = State::WriteMainImage;
            break;

        case State::WriteMainImage:
        case State::WriteRadioImage:
        {
            const bool main = state == State::WriteMainImage;

            if (writeImage (main))
            {
                setProgress (main ? 0.5 : 0.75);
                succeed (main ? State::WriteRadioImage : State::UploadOta);
            }
            else if (!shouldStop() && ++retries > maxRetries)
            {
                state = State::Failed;
            }
            break;
        }

        case State::UploadOta:
            if (finishOta())
                succeed (State::Restart);
            else
                retryAfterReboot (true);
            break;

        case State::Restart:
            if (isUnitPresent())
            {
                holdOpen();
                state =
                    sendCommand (Vel2::Command::endUpdate, deviceId, commandTimeoutMs) ? State::Done : State::Failed;
            }
            break;

        case State::Failed:
        case State::Done:
        case State::Idle:
            break;
    }

    if (shouldStop())
        return;

    if (state == State::Failed)
    {
        if (!refused)
            reboot();

        complete (State::Failed);
    }
    else if (state == State::Done)
    {
        complete (State::Done);
    }
}

void VEL2FirmwareUpdater::succeed (State next)
{
    retries = 0;
    state = next;
}

void VEL2FirmwareUpdater::retryAfterReboot (bool otaFailed)
{
    if (shouldStop())
        return;

    // Failed uploads of the over-the-air image also count across the reboots, whose later steps
    // succeed and reset the retries: without that a unit that refuses the image loops for ever.
    if (++retries <= maxRetries && (!otaFailed || ++otaFailures <= maxRetries))
    {
        reboot();
        open.reset();
        state = State::WaitForDevice;
    }
    else
    {
        state = State::Failed;
    }
}

void VEL2FirmwareUpdater::hidIdChanged (int id)
{
    const auto info = hid.getDeviceInfo (id);

    // The thread reads the unit's serial and kind while an update runs: they stay the started unit's.
    if (!info.has_value() || running)
        return;

    serialNumber = info->serialNumber;
    kind = Vel2::getDeviceKind (hid, id);
}

bool VEL2FirmwareUpdater::isUnitPresent() const
{
    const auto info = hid.getDeviceInfo (deviceId);
    return info.has_value() && info->serialNumber == serialNumber;
}

void VEL2FirmwareUpdater::holdOpen()
{
    open.reset();
    open = std::make_unique<HidDevices::ScopedOpen> (hid, deviceId);
}

void VEL2FirmwareUpdater::reboot()
{
    holdOpen();
    sendCommand (Vel2::Command::reboot, deviceId, commandTimeoutMs);
    open.reset();
    pause (rebootPauseMs);
    startTime = now();
}

void VEL2FirmwareUpdater::complete (State finalState)
{
    startTime = now();
    open.reset();
    state = State::Idle;
    pause (completionPauseMs);

    juce::MessageManager::callAsync (
        [this, token = alive, finalState]
        {
            if (!*token)
                return;

            thread->removeTimeSliceClient (this);
            hidId.set (-1);
            progress.set (1.0);
            serialNumber = {};
            retries = 0;
            running = false;
            finished.emit (finalState);
        });
}

void VEL2FirmwareUpdater::pause (int milliseconds)
{
    auto& clock = hid.getClock();

    for (int remaining = milliseconds; remaining > 0 && !shouldStop(); remaining -= pauseSliceMs)
        clock.sleep (std::min (remaining, pauseSliceMs));
}

juce::uint32 VEL2FirmwareUpdater::now() const
{
    return hid.getClock().getMilliseconds();
}

bool VEL2FirmwareUpdater::readOtaOffset()
{
    holdOpen();

    if (!sendCommand (Vel2::Command::beginUpdate, deviceId, commandTimeoutMs))
        return false;

    const auto reply = sendCommand (Vel2::Command::readOtaOffset, deviceId, otaOffsetTimeoutMs);
    if (!reply)
        return false;

    otaOffset = juce::ByteOrder::bigEndianInt (reply->data() + 2);
    return true;
}

bool VEL2FirmwareUpdater::isLoaderReady()
{
    return sendLoaderCommand ('F', nullptr, 0) && loaderReply[2] == 1;
}

bool VEL2FirmwareUpdater::writeImage (bool main)
{
    const bool transmitter = kind == Vel2::DeviceKind::Transmitter;
    const auto type = main ? (transmitter ? ImageType::MainTransmitter : ImageType::MainReceiver)
                           : (transmitter ? ImageType::RadioTransmitter : ImageType::RadioReceiver);
    auto blocks = loadHexBlocks (openImage (type));

    // A missing or undecodable image is a failure, never an image that is already in place.
    if (blocks.empty())
        return false;

    bool allPresent = true;

    for (auto& block : blocks)
    {
        bool present = false;

        if (!verifyBlock (block.startAddress, block.data, present, !main))
            return false;

        if (!present)
        {
            allPresent = false;
            break;
        }
    }

    if (allPresent)
        return true;

    if (!main)
    {
        HexBlock prepare;
        if (!writeBlock (prepare, true, true))
            return false;
    }

    const double stageEnd = main ? 0.5 : 0.75;

    for (auto& block : blocks)
    {
        if (!writeBlock (block, !main, false))
            return false;

        addProgress (0.25 / (double) blocks.size(), stageEnd);
    }

    return true;
}

bool VEL2FirmwareUpdater::finishOta()
{
    if (!uploadOta())
        return false;

    if (open == nullptr)
        holdOpen();

    if (!sendCommand (Vel2::Command::installOta, deviceId, commandTimeoutMs))
        return false;

    open.reset();
    pause (otaRestartPauseMs);
    startTime = now();
    return true;
}

bool VEL2FirmwareUpdater::sendLoaderCommand (juce::uint8 letter, const juce::uint8* bytes, int count)
{
    juce::uint8 command[loaderCommandSize] = {letter};
    std::copy (bytes, bytes + juce::jlimit (0, loaderCommandSize - 1, count), command + 1);

    if (!hid.writeReport (deviceId, loaderReportId, command, loaderCommandSize))
        return false;

    loaderReply.fill (0);
    return waitForReply (
               letter, loaderReply.data(), (juce::uint8) loaderReply.size(), deviceId, hid, commandTimeoutMs) &&
           loaderReply[1] == 'A';
}

bool VEL2FirmwareUpdater::uploadLoader()
{
    const juce::uint8 prepare[] = {'S'};

    if (!sendLoaderCommand ('U', prepare, 1) || !sendBlob (openLoaderImage (0), hid, deviceId))
        return false;

    setProgress (0.125);

    if (!sendBlob (openLoaderImage (1), hid, deviceId))
        return false;

    setProgress (0.25);
    startTime = now();
    return true;
}

bool VEL2FirmwareUpdater::verifyBlock (juce::uint32 startAddress,
                                       std::vector<juce::uint8>& data,
                                       bool& present,
                                       bool radio)
{
    // The main processor verifies in 16-bit words: an odd block is checked with one erased byte more.
    const bool padded = !radio && data.size() % 2 == 1;
    if (padded)
        data.push_back (0xFF);

    juce::uint8 range[8];
    writeLittleEndian32 (range, startAddress);
    writeLittleEndian32 (range + 4, (std::uint32_t) data.size());
    const bool replied = sendLoaderCommand (radio ? 'A' : 'V', range, 8);

    if (replied)
        present = (std::uint32_t) crc32 (0L, data.data(), (uInt) data.size()) ==
                  juce::ByteOrder::littleEndianInt (&loaderReply[2]);

    if (padded)
        data.pop_back();

    return replied;
}

bool VEL2FirmwareUpdater::writeBlock (HexBlock& block, bool radio, bool headerOnly)
{
    // The unit writes whole 256-byte pages; the rest of the last page is erased flash.
    if (!headerOnly)
        block.data.resize ((block.data.size() + 255) / 256 * 256, 0xFF);

    const auto length = headerOnly ? 0u : (std::uint32_t) block.data.size();
    const juce::uint8 letter = radio ? 'N' : 'P';

    juce::uint8 header[11] = {};
    writeLittleEndian32 (header, block.startAddress);
    writeLittleEndian32 (header + 4, length);
    header[8] = radio && !headerOnly ? 1 : 0;
    header[9] = headerOnly ? 1 : 0;
    header[10] = radio ? 0 : 1;

    if (!sendLoaderCommand (letter, header, (int) sizeof (header)))
        return false;

    for (std::uint32_t sent = 0; sent < length;)
    {
        if (shouldStop())
            return false;

        const auto credit = waitForCredit (hid, deviceId, sent, block.startAddress);
        if (!credit)
            return false;

        const auto count = std::min (*credit, length - sent);
        if (!writeBulk (hid, deviceId, block.data.data() + sent, (int) count, true))
            return false;

        sent += count;
    }

    return waitForAck (hid, deviceId, {letter, true}, {block.firstPage << 8, true});
}

bool VEL2FirmwareUpdater::uploadOta()
{
    const auto present = Vel2::getDeviceKind (hid, deviceId);

    if (present == Vel2::DeviceKind::None)
        return false;

    auto stream =
        openImage (present == Vel2::DeviceKind::Receiver ? ImageType::OtaReceiver : ImageType::OtaTransmitter);
    if (stream == nullptr)
        return false;

    const auto total = (std::uint32_t) stream->getTotalLength();
    const auto chunks = std::ceil ((float) total / (float) otaChunkSize);
    juce::uint8 chunk[otaChunkSize] = {};
    std::optional<juce::uint8> status;

    while (!status && total - otaOffset >= (std::uint32_t) otaChunkSize)
    {
        // An offset past the image would read nothing real; the image's length is the normal end.
        if (otaOffset > total || shouldStop())
            return false;

        stream->setPosition (otaOffset);
        if (stream->read (chunk, otaChunkSize) != otaChunkSize)
            return false;

        if (!hid.writeReport (deviceId, otaReportId, chunk, otaChunkSize))
            return false;

        const bool replied = waitForOtaReply (status);
        addProgress (0.25 / (double) chunks, 1.0);

        if (!replied)
            return false;
    }

    if (status)
        return *status == 'D' || *status == 'O' || *status == 'R';

    setProgress (1.0);
    return true;
}

bool VEL2FirmwareUpdater::waitForOtaReply (std::optional<juce::uint8>& status)
{
    auto& clock = hid.getClock();
    const auto begin = clock.getMilliseconds();

    while (clock.getMilliseconds() - begin < otaReplyTimeoutMs)
    {
        juce::uint8 reply[Vel2::commandSize] = {};

        if (hid.readReport (deviceId, reply, Vel2::commandSize))
        {
            if (reply[0] == 'S')
            {
                status = reply[1];
                return true;
            }

            if (reply[0] != 'A' && reply[0] != 'C')
                return false;

            otaOffset = juce::ByteOrder::bigEndianInt (reply + 2);
            return true;
        }

        clock.sleep (1);
    }

    return false;
}

void VEL2FirmwareUpdater::setProgress (double value)
{
    // Never backwards within one update, never outside 0 to 1.
    value = juce::jlimit (0.0, 1.0, value);
    if (value <= progressValue)
        return;

    progressValue = value;
    juce::MessageManager::callAsync (
        [this, token = alive, value]
        {
            if (*token)
                progress.set (value);
        });
}

void VEL2FirmwareUpdater::addProgress (double step, double limit)
{
    setProgress (std::min (progressValue + step, limit));
}
