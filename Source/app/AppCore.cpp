#include "app/AppCore.h"

#include "app/ApplicationSettings.h"
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/formats/LAMEEncoderAudioFormat.h"
#include "audio/formats/UGGEncoderAudioFormat.h"
#include "platform/LinuxHidBackend.h"
#include "platform/LinuxVolumeFinder.h"
#include "platform/RescanningAlsaDeviceType.h"

AppCore::AppCore (ApplicationSettings& applicationSettings) : AppCore (applicationSettings, Backends()) {}

AppCore::AppCore (ApplicationSettings& applicationSettings, Backends backends) : settings (applicationSettings)
{
    if (backends.audioDeviceType == nullptr)
        backends.audioDeviceType = std::make_unique<RescanningAlsaDeviceType>();

    deviceManager.addAudioDeviceType (std::move (backends.audioDeviceType));

    formatManager = std::make_unique<juce::AudioFormatManager>();
    backgroundThread = std::make_unique<juce::TimeSliceThread> ("Zelk Corvane Background");
    exporter = std::make_unique<AudioExporter> (*backgroundThread, *formatManager);
    hidDevices = std::make_unique<HidDevices> (
        backends.hid != nullptr ? std::move (backends.hid) : std::make_unique<LinuxHidBackend>(),
        backends.deviceClock != nullptr ? *backends.deviceClock : MillisecondClock::system());
    firmwareUpdater = std::make_unique<VEL2FirmwareUpdater> (*hidDevices, std::move (backends.firmwareUpdater));
    diskFormatter = std::make_unique<Vel2DiskFormatter> (*hidDevices, *backgroundThread);
    factoryResetter = std::make_unique<Vel2FactoryResetter> (*hidDevices, *backgroundThread);
    volumeFinder =
        backends.volumeFinder != nullptr ? std::move (backends.volumeFinder) : LinuxVolumeFinder::createForSystem();
    session = std::make_unique<ZelkCorvaneSession> (*hidDevices, *firmwareUpdater, *diskFormatter, *volumeFinder);
    player = std::make_unique<FilePlayer> (*backgroundThread, *formatManager);
    callback.setPlayer (player.get());
    contents = std::make_unique<ZelkCorvaneContents> (*formatManager, std::move (backends.fileCreationTime));

    formatManager->registerFormat (new juce::WavAudioFormat(), false);
    formatManager->registerFormat (new zelk::UGGEncoderAudioFormat(), false);
    formatManager->registerFormat (new zelk::EGGEncoderAudioFormat(), false);
    // MP3 is registered last (it only writes).
    formatManager->registerFormat (new zelk::LAMEEncoderAudioFormat(), false);

    // The player follows the running device, and takes its values (none yet) at once.
    player->sampleRate.bindTo (deviceState.sampleRate);
    player->blockSize.bindTo (deviceState.bufferSize);

    backgroundThread->startThread();

    outputDeviceConnection = settings.outputDevice.changed.connectMethodScoped (this, &AppCore::setOutputDevice);
    setOutputDevice (settings.outputDevice.get());
}

AppCore::~AppCore()
{
    // The audio thread must stop reaching the services before any of them goes.
    deviceManager.removeAudioCallback (&callback);
    deviceManager.closeAudioDevice();

    contents.reset();
    player.reset();
    session.reset();
    volumeFinder.reset();
    factoryResetter.reset();
    diskFormatter.reset();
    firmwareUpdater.reset();
    hidDevices.reset();
    exporter.reset();
    backgroundThread->stopThread (10000);
    backgroundThread.reset();
    formatManager.reset();
}

void AppCore::setOutputDevice (const juce::String&)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The recording is loaded again on the new device, stopped at its beginning.
    const auto recording = player->file.get();
    player->file.set ({});

    deviceManager.closeAudioDevice();
    deviceManager.removeAudioCallback (&callback);

    // A device that cannot be opened leaves the program silent, without a message. No callback will run, so
    // the last device's values must not stay: without a rate the player stops at once, as with no device.
    if (!openOutputDevice())
    {
        deviceState.sampleRate.set (0.0);
        deviceState.bufferSize.set (0);
    }

    deviceManager.addAudioCallback (&callback);

    player->file.set (recording);
}

bool AppCore::openOutputDevice()
{
    // The device manager reads its device lists only once; a device that came after that must
    // still open by name.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->scanForDevices();

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = settings.outputDevice.get();
    setup.inputDeviceName = {};
    setup.sampleRate = 48000.0;
    setup.bufferSize = 1024;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    auto error = deviceManager.initialise (0, 2, nullptr, false, {}, &setup);

    if (error.isNotEmpty())
    {
        setup.sampleRate = 44100.0;
        error = deviceManager.initialise (0, 2, nullptr, false, {}, &setup);
    }

    // With no output listed at all the name stays empty, and the device manager closes the device
    // without an error: that is no open device either.
    return error.isEmpty() && deviceManager.getCurrentAudioDevice() != nullptr;
}
