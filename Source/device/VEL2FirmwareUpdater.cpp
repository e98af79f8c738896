#include "device/VEL2FirmwareUpdater.h"

#include "device/BulkTransfer.h"
#include "device/OtaUpload.h"
#include "platform/PrivateFolder.h"

#include <algorithm>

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

bool shouldStop()
{
    return juce::Thread::currentThreadShouldExit();
}
} // namespace

VEL2FirmwareUpdater::VEL2FirmwareUpdater (HidDevices& devices) : VEL2FirmwareUpdater (devices, Options()) {}

VEL2FirmwareUpdater::VEL2FirmwareUpdater (HidDevices& devices, Options opts)
    : juce::TimeSliceClient(), hid (devices), options (std::move (opts))
{
    archive = openFirmwareArchive (options.archive);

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
    return archive != nullptr ? openArchiveImage (*archive, type) : nullptr;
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

            if (writeImage (main ? Processor::Main : Processor::Radio))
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
    return Vel2Loader (hid, deviceId).isReady();
}

bool VEL2FirmwareUpdater::writeImage (Processor processor)
{
    const bool main = processor == Processor::Main;
    const bool transmitter = kind == Vel2::DeviceKind::Transmitter;
    const auto type = main ? (transmitter ? ImageType::MainTransmitter : ImageType::MainReceiver)
                           : (transmitter ? ImageType::RadioTransmitter : ImageType::RadioReceiver);
    auto blocks = loadHexBlocks (openImage (type));

    // A missing or undecodable image is a failure, never an image that is already in place.
    if (blocks.empty())
        return false;

    Vel2Loader loader (hid, deviceId);
    const auto found = loader.verifyBlocks (blocks, processor);

    if (found != Vel2Loader::Verification::Differs)
        return found == Vel2Loader::Verification::Present;

    if (!main && !loader.prepareRadioImage())
        return false;

    const double stageEnd = main ? 0.5 : 0.75;

    for (auto& block : blocks)
    {
        if (!loader.writeBlock (block, processor))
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

bool VEL2FirmwareUpdater::uploadLoader()
{
    if (!Vel2Loader (hid, deviceId).prepareUpload() || !sendBlob (openLoaderImage (0), hid, deviceId))
        return false;

    setProgress (0.125);

    if (!sendBlob (openLoaderImage (1), hid, deviceId))
        return false;

    setProgress (0.25);
    startTime = now();
    return true;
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

    const auto chunkProgress = 0.25 / (double) OtaUpload::countChunks ((std::uint32_t) stream->getTotalLength());
    const auto outcome = OtaUpload (hid, deviceId).send (*stream, otaOffset, [&] { addProgress (chunkProgress, 1.0); });

    if (outcome == OtaUpload::Outcome::ImageSent)
        setProgress (1.0);

    return outcome != OtaUpload::Outcome::Failed;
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
