#pragma once

#include "app/AudioDeviceState.h"
#include "app/ZelkCorvaneAudioCallback.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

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
        /** When set, the only audio device type the core uses. */
        std::unique_ptr<juce::AudioIODeviceType> audioDeviceType;
    };

    explicit AppCore (Backends backends = {});
    ~AppCore();

    /** Closes the output and opens it again on the named device (empty: the default). */
    void setOutputDevice (const juce::String& name);

    AudioDeviceState deviceState;
    juce::AudioDeviceManager deviceManager;
    std::unique_ptr<juce::AudioFormatManager> formatManager;
    std::unique_ptr<juce::TimeSliceThread> backgroundThread;
    // Services join here in the order of creation: exporter, hid, updater, formatter, resetter,
    // session, player, contents.
    ZelkCorvaneAudioCallback callback{deviceState};

private:
    bool openOutputDevice (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppCore)
};
