/*
 * Drives one firmware update as a state machine: step is handed the current state on the updater's
 * thread, acts on the unit through the HID transport, and either moves on with succeed, which
 * clears the retries, or counts a retry. Failures of ReadOtaOffset and UploadOta reboot the unit
 * and go back to WaitForDevice, while loader and image writes are retried in place. The three
 * waiting states are bounded by isOverTime instead. Progress is kept in progressValue on the
 * thread and published only through post, in stages ending at 0.25, 0.5, 0.75 and 1.
 */
#include "device/VEL2FirmwareUpdater.h"

#include "device/BulkTransfer.h"
#include "device/OtaUpload.h"
#include "platform/PrivateFolder.h"

#include <algorithm>

namespace
{
using State = VEL2FirmwareUpdater::State;

constexpr juce::uint32 stateTimeLimitMs = 5000;
// A step may fail five times since the last success; the sixth failure ends the update as Failed.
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
    : Vel2Job (devices, "Firmware Updater", devices.getClock()), options (std::move (opts)),
      archive (openFirmwareArchive (options.archive))
{
    // A default juce::File stands for "not set", which selects the system's temporary folder.
    const auto root = options.temporaryRoot != juce::File()
                          ? options.temporaryRoot
                          : juce::File::getSpecialLocation (juce::File::tempDirectory);
    tempFolder = root.getChildFile ("ZELKVEL2");
    recreatePrivateFolder (tempFolder);

    hidIdConnection = hidId.changed.connectMethodScoped (this, &VEL2FirmwareUpdater::hidIdChanged);
}

VEL2FirmwareUpdater::~VEL2FirmwareUpdater()
{
    // The running step sees the request at its next wait and returns without acting on the unit.
    leaveThread();
}

void VEL2FirmwareUpdater::start()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isRunning())
    {
        jassertfalse; // one update at a time
        return;
    }

    // An id without a known kind fails the update at once, before anything is sent.
    const bool supported = Vel2::getDeviceKind (hid, hidId.get()) != Vel2::DeviceKind::None;

    // Invented firmware never reaches a real unit: refused before anything is sent to it.
    refused = supported && isPlaceholderFirmware() && !options.unitsAreSimulated;

    // progressValue is cleared with the Property, or setProgress would ignore every value below
    // the last update's end.
    progressValue = 0.0;
    progress.set (0.0);
    retries = 0;
    otaFailures = 0;
    otaOffsetReply = 0;

    begin (supported && !refused ? State::WaitForDevice : State::Failed);
}

std::optional<Vel2::CommandReport> VEL2FirmwareUpdater::sendCommand (juce::uint8 letter, int id, juce::uint32 timeoutMs)
{
    return Vel2::sendCommand (hid, id, letter, timeoutMs);
}

std::unique_ptr<juce::InputStream> VEL2FirmwareUpdater::openImage (ImageType type) const
{
    return archive != nullptr ? openArchiveImage (*archive, type) : nullptr;
}

bool VEL2FirmwareUpdater::isOverTime (State current)
{
    // Only the states that wait for the unit run out of time; the other states end through their
    // retries.
    return hasRunFor (stateTimeLimitMs) &&
           (current == State::WaitForDevice || current == State::CheckLoader || current == State::Restart);
}

void VEL2FirmwareUpdater::step (State current)
{
    switch (current)
    {
        case State::WaitForDevice:
            if (isUnitPresent())
                setState (State::ReadOtaOffset);
            break;

        case State::ReadOtaOffset:
            if (readOtaOffset())
                succeed (State::UploadLoader);
            else
                retryAfterReboot();
            break;

        case State::UploadLoader:
            if (uploadLoader())
                succeed (State::CheckLoader);
            else if (++retries > maxRetries)
                setState (State::Failed);

            // A loader that reports ready is used even when its upload seemed to fail.
            if (isLoaderReady())
                setState (State::WriteMainImage);
            break;

        case State::CheckLoader:
            if (isLoaderReady())
                setState (State::WriteMainImage);
            break;

        case State::WriteMainImage:
        case State::WriteRadioImage:
        {
            const bool main = current == State::WriteMainImage;

            // On success the stage's progress is set to its end, in case the blocks' shares fell
            // short through rounding.
            if (writeImage (main ? Processor::Main : Processor::Radio))
            {
                setProgress (main ? 0.5 : 0.75);
                succeed (main ? State::WriteRadioImage : State::UploadOta);
            }
            else if (!shouldStop() && ++retries > maxRetries)
            {
                setState (State::Failed);
            }
            break;
        }

        case State::UploadOta:
            if (finishOta())
                succeed (State::Restart);
            else
                retryOtaAfterReboot();
            break;

        case State::Restart:
            // Restart waits until a unit with the started serial number is back, bounded by
            // isOverTime. The update is Done only if that unit answers endUpdate.
            if (isUnitPresent())
            {
                holdUnitOpen();
                const bool ended = sendCommand (Vel2::Command::endUpdate, getUnitId(), commandTimeoutMs).has_value();
                setState (ended ? State::Done : State::Failed);
            }
            break;

        case State::Failed:
        case State::Done:
        case State::Idle:
            break;
    }
}

int VEL2FirmwareUpdater::waitAfterStep()
{
    // The wait between steps runs on the transport's clock, so that tests can run it at once.
    pause (stepIntervalMs);
    return 0;
}

void VEL2FirmwareUpdater::ending (State final)
{
    // On a stop request the unit is neither rebooted nor released.
    if (shouldStop())
        return;

    // A refused update sent nothing to the unit, so it is not rebooted either.
    if (final == State::Failed && !refused)
        reboot();

    releaseUnit();
    pause (completionPauseMs);
}

void VEL2FirmwareUpdater::ended (State)
{
    // Progress reaches 1 whatever the final state, failed updates included.
    progress.set (1.0);
    serialNumber = {};
    retries = 0;
}

void VEL2FirmwareUpdater::succeed (State next)
{
    retries = 0;
    setState (next);
}

void VEL2FirmwareUpdater::retryAfterReboot()
{
    if (shouldStop())
        return;

    // Example: after five reboots the sixth failure gives Failed, and any succeed in between
    // starts the count again from 0.
    if (++retries <= maxRetries)
    {
        reboot();
        setState (State::WaitForDevice);
    }
    else
    {
        setState (State::Failed);
    }
}

void VEL2FirmwareUpdater::retryOtaAfterReboot()
{
    // Failed uploads of the over-the-air image also count across the reboots, whose later steps
    // succeed and reset the retries: without that a unit that refuses the image loops for ever.
    if (++otaFailures > maxRetries)
        setState (State::Failed);
    else
        retryAfterReboot();
}

void VEL2FirmwareUpdater::hidIdChanged (int id)
{
    // Ids the transport no longer knows are ignored, so the serial number and kind of the last
    // known unit stay.
    const auto info = hid.getDeviceInfo (id);

    // The thread reads the unit's serial and kind while an update runs: they stay the started unit's.
    if (!info.has_value() || isRunning())
        return;

    serialNumber = info->serialNumber;
    kind = Vel2::getDeviceKind (hid, id);
}

bool VEL2FirmwareUpdater::isUnitPresent() const
{
    const auto info = hid.getDeviceInfo (getUnitId());
    // The serial number check keeps a different unit that takes the same id from counting as the
    // updated one.
    return info.has_value() && info->serialNumber == serialNumber;
}

void VEL2FirmwareUpdater::reboot()
{
    holdUnitOpen();
    // The reboot command's reply is not checked. The 1 s pause that follows precedes the restart
    // of the time limit, so WaitForDevice is measured from after the pause.
    sendCommand (Vel2::Command::reboot, getUnitId(), commandTimeoutMs);
    releaseUnit();
    pause (rebootPauseMs);
    restartTimeLimit();
}

void VEL2FirmwareUpdater::pause (int milliseconds)
{
    // Sleeps in slices of at most 100 ms and checks for a stop request before each, so pause(250)
    // sleeps 100, 100 and 50 ms.
    for (int remaining = milliseconds; remaining > 0 && !shouldStop(); remaining -= pauseSliceMs)
        clock.sleep (std::min (remaining, pauseSliceMs));
}

bool VEL2FirmwareUpdater::readOtaOffset()
{
    holdUnitOpen();

    // beginUpdate must be answered before the offset is asked for. The offset gets 5 s, other
    // commands 2 s.
    if (!sendCommand (Vel2::Command::beginUpdate, getUnitId(), commandTimeoutMs))
        return false;

    const auto reply = sendCommand (Vel2::Command::readOtaOffset, getUnitId(), otaOffsetTimeoutMs);
    if (!reply)
        return false;

    // The resume offset is the big-endian 32-bit number in bytes 2 to 5 of the reply;
    // OtaUpload::send starts there.
    otaOffsetReply = juce::ByteOrder::bigEndianInt (reply->data() + 2);
    return true;
}

bool VEL2FirmwareUpdater::isLoaderReady()
{
    return Vel2Loader (hid, getUnitId()).isReady();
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

    Vel2Loader loader (hid, getUnitId());
    const auto found = loader.verifyBlocks (blocks, processor);

    // An image the loader already holds counts as written without a write. Any other result than
    // Present or Differs fails the step.
    if (found != Vel2Loader::Verification::Differs)
        return found == Vel2Loader::Verification::Present;

    if (!main && !loader.prepareRadioImage())
        return false;

    const double stageEnd = main ? 0.5 : 0.75;

    for (auto& block : blocks)
    {
        if (!loader.writeBlock (block, processor))
            return false;

        // Each block adds an equal share of the stage's quarter, capped at stageEnd. With 40
        // blocks that is 0.00625 per block, and rounding can never spill into the next stage.
        addProgress (0.25 / (double) blocks.size(), stageEnd);
    }

    return true;
}

bool VEL2FirmwareUpdater::finishOta()
{
    if (!uploadOta())
        return false;

    // The unit is held for installOta only when it is not held already.
    if (!isUnitHeld())
        holdUnitOpen();

    if (!sendCommand (Vel2::Command::installOta, getUnitId(), commandTimeoutMs))
        return false;

    releaseUnit();
    // After installOta the unit is released and given 5 s before Restart's time limit starts
    // again.
    pause (otaRestartPauseMs);
    restartTimeLimit();
    return true;
}

bool VEL2FirmwareUpdater::uploadLoader()
{
    // Loader image 0 is sent only after prepareUpload succeeds, then image 1; progress marks 0.125
    // and 0.25 after each.
    if (!Vel2Loader (hid, getUnitId()).prepareUpload() || !sendBlob (openLoaderImage (0), hid, getUnitId()))
        return false;

    setProgress (0.125);

    if (!sendBlob (openLoaderImage (1), hid, getUnitId()))
        return false;

    setProgress (0.25);
    restartTimeLimit();
    return true;
}

bool VEL2FirmwareUpdater::uploadOta()
{
    // The kind is read from the transport now rather than from kind, since the unit was rebooted
    // in between.
    const auto present = Vel2::getDeviceKind (hid, getUnitId());

    if (present == Vel2::DeviceKind::None)
        return false;

    auto stream =
        openImage (present == Vel2::DeviceKind::Receiver ? ImageType::OtaReceiver : ImageType::OtaTransmitter);
    if (stream == nullptr)
        return false;

    // Example: a 4000-byte image counts as 3 chunks, so each chunk adds 0.0833, capped at 1.
    const auto chunkProgress = 0.25 / (double) OtaUpload::countChunks ((std::uint32_t) stream->getTotalLength());
    const auto outcome =
        OtaUpload (hid, getUnitId()).send (*stream, otaOffsetReply, [&] { addProgress (chunkProgress, 1.0); });

    if (outcome == OtaUpload::Outcome::ImageSent)
        setProgress (1.0);

    // UnitFinished also counts as success, though it leaves progress where the chunks brought it.
    return outcome != OtaUpload::Outcome::Failed;
}

void VEL2FirmwareUpdater::setProgress (double value)
{
    // Never backwards within one update, never outside 0 to 1.
    value = juce::jlimit (0.0, 1.0, value);
    // Example: with progressValue 0.5, setProgress(0.4) and a second setProgress(0.5) both change
    // nothing.
    if (value <= progressValue)
        return;

    progressValue = value;
    // The Property is set on the message thread through post; only progressValue is touched on
    // this thread.
    post ([this, value] { progress.set (value); });
}

void VEL2FirmwareUpdater::addProgress (double step, double limit)
{
    setProgress (std::min (progressValue + step, limit));
}
