#pragma once

#include "app/AudioDeviceState.h"
#include "app/ZelkCorvaneAudioCallback.h"
#include "audio/export/AudioExporter.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "audio/playback/FilePlayer.h"
#include "device/HidDevices.h"
#include "device/ScopedConnection.h"
#include "device/VEL2FirmwareUpdater.h"
#include "device/Vel2DiskFormatter.h"
#include "device/Vel2FactoryResetter.h"
#include "device/ZelkCorvaneSession.h"
#include "platform/FileCreationTime.h"
#include "platform/VolumeFinder.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

class ApplicationSettings;

/**
    Creates, owns and destroys every service below the user interface, and opens the audio
    output. Members are declared in order of creation and deleted in reverse, after the audio
    callback has been taken out of the device manager.
*/
class AppCore
{
public:
    /** What the core would otherwise take from the machine; tests give fakes. */
    struct Backends
    {
        /** The only audio device type the core uses; ALSA, read afresh at every opening, when unset. */
        std::unique_ptr<juce::AudioIODeviceType> audioDeviceType;
        /** When set, where the recordings scanner takes files' creation times from. */
        std::unique_ptr<FileCreationTime> fileCreationTime;
        /** The HID platform; when empty, the machine's hidraw nodes. */
        std::unique_ptr<HidBackend> hid;
        /** Where the session finds a transmitter's drive; when empty, the machine's mounted volumes. */
        std::unique_ptr<VolumeFinder> volumeFinder;
        /** The clock of the transport and of the firmware updater's waits; the system's when null. */
        MillisecondClock* deviceClock = nullptr;
        /** How the firmware updater is made; the shipped program keeps the defaults. */
        VEL2FirmwareUpdater::Options firmwareUpdater;
    };

    /** Creates the services and opens the output on the settings' output device, which it follows. */
    explicit AppCore (ApplicationSettings& settings);
    AppCore (ApplicationSettings& settings, Backends backends);
    ~AppCore();

    /** Closes the output and opens it again on the settings' output device (empty: the default); when
        none opens, the published rate and block size are 0. */
    void setOutputDevice (const juce::String& name);

    ApplicationSettings& settings;

    AudioDeviceState deviceState;
    juce::AudioDeviceManager deviceManager;
    std::unique_ptr<juce::AudioFormatManager> formatManager;
    std::unique_ptr<juce::TimeSliceThread> backgroundThread;
    // The services, in order of creation.
    std::unique_ptr<AudioExporter> exporter;
    std::unique_ptr<HidDevices> hidDevices;
    std::unique_ptr<VEL2FirmwareUpdater> firmwareUpdater;
    std::unique_ptr<Vel2DiskFormatter> diskFormatter;
    std::unique_ptr<Vel2FactoryResetter> factoryResetter;
    std::unique_ptr<VolumeFinder> volumeFinder; // the session's, made just before it
    std::unique_ptr<ZelkCorvaneSession> session;
    std::unique_ptr<FilePlayer> player;
    std::unique_ptr<ZelkCorvaneContents> contents;
    ZelkCorvaneAudioCallback callback{deviceState};

private:
    /** Opens the settings' output device, at 48 kHz or else 44.1 kHz; whether a device is open. */
    bool openOutputDevice();

    ScopedConnection outputDeviceConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppCore)
};
