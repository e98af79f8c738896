#include "app/AppCore.h"

#include "audio/LAMEEncoderAudioFormat.h"

AppCore::AppCore (Backends backends)
{
    if (backends.audioDeviceType != nullptr)
        deviceManager.addAudioDeviceType (std::move (backends.audioDeviceType));

    formatManager = std::make_unique<juce::AudioFormatManager>();
    backgroundThread = std::make_unique<juce::TimeSliceThread> ("Zelk Corvane Background");

    formatManager->registerFormat (new juce::WavAudioFormat(), false);
    // MP3 is registered last (it only writes).
    formatManager->registerFormat (new zelk::LAMEEncoderAudioFormat(), false);

    backgroundThread->startThread();
    setOutputDevice ({});
}

AppCore::~AppCore()
{
    // The audio thread must stop reaching the services before any of them goes.
    deviceManager.removeAudioCallback (&callback);
    deviceManager.closeAudioDevice();

    backgroundThread->stopThread (10000);
    backgroundThread.reset();
    formatManager.reset();
}

void AppCore::setOutputDevice (const juce::String& name)
{
    deviceManager.closeAudioDevice();
    deviceManager.removeAudioCallback (&callback);
    openOutputDevice (name);
    deviceManager.addAudioCallback (&callback);
}

bool AppCore::openOutputDevice (const juce::String& name)
{
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = name;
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

    return error.isEmpty();
}
