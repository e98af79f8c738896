/*
 * Implements the null device type. A scan applies the queued plug-ins and unplugs to the name
 * list, and createDevice makes a Device only for a listed name. A device's open and close keep the
 * type's openDevice up to date, and numOpens counts successful opens. Rendering, on the device's
 * thread or by the test, calls the current callback under callbackLock with two cleared output
 * channels and no inputs. stop takes the callback out under that lock before telling it that it
 * stopped.
 */
#include "support/fakes/NullAudioDeviceType.h"

NullAudioDeviceType::NullAudioDeviceType() : NullAudioDeviceType (Options{}) {}

NullAudioDeviceType::NullAudioDeviceType (Options opts) : juce::AudioIODeviceType ("Null"), options (std::move (opts))
{
}

NullAudioDeviceType::~NullAudioDeviceType() = default;

NullAudioDeviceType::Device* NullAudioDeviceType::getOpenDevice() const
{
    return openDevice.load();
}

void NullAudioDeviceType::scanForDevices()
{
    // Plug-ins are applied before unplugs, so a name both plugged in and unplugged since the last
    // scan ends up off the list.
    options.deviceNames.addArray (pluggedIn);
    pluggedIn.clear();

    for (const auto& name : unplugged)
        options.deviceNames.removeString (name);

    unplugged.clear();
}

juce::StringArray NullAudioDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : options.deviceNames;
}

int NullAudioDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // Only outputs exist: there is no input default (-1), and the output default is the first
    // listed name.
    return forInput ? -1 : 0;
}

int NullAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return (device == nullptr || asInput) ? -1 : options.deviceNames.indexOf (device->getName());
}

juce::AudioIODevice* NullAudioDeviceType::createDevice (const juce::String& outputName, const juce::String&)
{
    if (!options.deviceNames.contains (outputName))
        return nullptr;

    return new Device (*this, outputName);
}

NullAudioDeviceType::Device::Device (NullAudioDeviceType& owner, const juce::String& name)
    : juce::AudioIODevice (name, "Null"), juce::Thread ("Null audio device"), type (owner)
{
}

NullAudioDeviceType::Device::~Device()
{
    close();
}

juce::String NullAudioDeviceType::Device::open (const juce::BigInteger&,
                                                const juce::BigInteger&,
                                                double newSampleRate,
                                                int bufferSizeSamples)
{
    // Reopening stops and closes first, so a refused rate leaves the device closed with no
    // callback.
    close();

    if (type.options.refusedRates.contains (newSampleRate))
        return "The device refuses " + juce::String (newSampleRate) + " Hz";

    sampleRate = newSampleRate;
    bufferSize = bufferSizeSamples;
    scratch.setSize (2, bufferSize);
    opened = true;
    type.openDevice = this;
    ++type.numOpens;
    return {};
}

void NullAudioDeviceType::Device::close()
{
    stop();

    if (opened)
    {
        opened = false;
        Device* self = this;
        // The pointer is cleared only if it still points here, so closing one device does not
        // forget another that opened later.
        type.openDevice.compare_exchange_strong (self, nullptr);
    }
}

void NullAudioDeviceType::Device::start (juce::AudioIODeviceCallback* callback)
{
    if (!opened || callback == nullptr)
        return;

    // The callback hears that playback is about to start before it is installed, so no block
    // reaches it first.
    callback->audioDeviceAboutToStart (this);

    {
        const juce::ScopedLock sl (callbackLock);
        currentCallback = callback;
    }

    // With manual pacing no thread starts, and blocks come only from renderBlock.
    if (!type.options.manualPacing)
        startThread();
}

void NullAudioDeviceType::Device::stop()
{
    signalThreadShouldExit();
    notify();
    // Waits without a time limit; notify cuts the render thread's wait short so it can see the
    // exit request.
    waitForThreadToExit (-1);

    juce::AudioIODeviceCallback* previous = nullptr;

    {
        const juce::ScopedLock sl (callbackLock);
        std::swap (previous, currentCallback);
    }

    if (previous != nullptr)
        previous->audioDeviceStopped();
}

void NullAudioDeviceType::Device::renderBlock()
{
    const juce::ScopedLock sl (callbackLock);

    if (currentCallback == nullptr)
        return;

    scratch.clear();
    currentCallback->audioDeviceIOCallbackWithContext (
        nullptr, 0, scratch.getArrayOfWritePointers(), scratch.getNumChannels(), bufferSize, {});
}

void NullAudioDeviceType::Device::run()
{
    // For example, 1024 samples at 48000 Hz gives about 21.3 ms per block.
    const auto blockMs = 1000.0 * bufferSize / sampleRate;
    auto next = juce::Time::getMillisecondCounterHiRes();

    while (!threadShouldExit())
    {
        renderBlock();
        // Deadlines step from the start time, so a late block is followed by shorter waits instead
        // of drifting.
        next += blockMs;
        const auto waitMs = (int) (next - juce::Time::getMillisecondCounterHiRes());

        if (waitMs > 0)
            wait (waitMs);
    }
}
