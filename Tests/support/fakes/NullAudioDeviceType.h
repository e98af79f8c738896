#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

/**
    An audio device type with output-only devices that play into nothing. A device is paced by the
    clock on a thread of its own, or, with manual pacing, only when a test calls renderBlock().
    It lists 44100 and 48000 Hz and refuses to open at the rates it is told to refuse, like a
    sound card that only takes one rate.
*/
class NullAudioDeviceType : public juce::AudioIODeviceType
{
public:
    struct Options
    {
        juce::StringArray deviceNames{"Null Output"};
        juce::Array<double> refusedRates;
        bool manualPacing = false;
    };

    NullAudioDeviceType();
    explicit NullAudioDeviceType (Options options);
    ~NullAudioDeviceType() override;

    /** The open device of this type, or null. */
    class Device;
    Device* getOpenDevice() const;

    /** Times a device of this type was opened successfully, and the last rate it was opened with. */
    int getNumOpens() const { return numOpens; }

    /** Adds a device that the type lists from its next scan on, like a sound card plugged in. */
    void plugIn (const juce::String& deviceName) { pluggedIn.add (deviceName); }

    /** Takes a device off the list from the next scan on, like a sound card unplugged. */
    void unplug (const juce::String& deviceName) { unplugged.add (deviceName); }

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

private:
    friend class Device;

    Options options;
    juce::StringArray pluggedIn, unplugged;
    std::atomic<Device*> openDevice{nullptr};
    std::atomic<int> numOpens{0};
};

class NullAudioDeviceType::Device : public juce::AudioIODevice, private juce::Thread
{
public:
    Device (NullAudioDeviceType& owner, const juce::String& name);
    ~Device() override;

    /** Calls the callback once with one block of silence-filled output buffers. */
    void renderBlock();

    /** What the callback left in the output buffers at the last renderBlock (with manual pacing,
        read on the thread that renders). */
    const juce::AudioBuffer<float>& getLastOutput() const { return scratch; }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {100, 256, 440, 512, 1024, 2048}; }
    int getDefaultBufferSize() override { return 1024; }
    juce::String open (const juce::BigInteger& inputChannels,
                       const juce::BigInteger& outputChannels,
                       double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return currentCallback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    void run() override;

    NullAudioDeviceType& type;
    bool opened = false;
    double sampleRate = 0.0;
    int bufferSize = 0;
    juce::AudioBuffer<float> scratch;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* currentCallback = nullptr;
};
