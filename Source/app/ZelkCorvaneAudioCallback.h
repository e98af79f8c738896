#pragma once

#include "app/AudioDeviceState.h"
#include "audio/playback/Player.h"

#include <juce_audio_devices/juce_audio_devices.h>

/** Feeds the player's output to the audio device and publishes the device's rate and block size. */
class ZelkCorvaneAudioCallback : public juce::AudioIODeviceCallback
{
public:
    explicit ZelkCorvaneAudioCallback (AudioDeviceState& state);

    /** The player whose blocks the device plays; set before the callback is added to a device
        (without one the device plays silence). */
    void setPlayer (Player* newPlayer) { player = newPlayer; }

    void audioDeviceIOCallbackWithContext (const float* const* inputs,
                                           int numInputs,
                                           float* const* outputs,
                                           int numOutputs,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

private:
    AudioDeviceState& deviceState;
    Player* player = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkCorvaneAudioCallback)
};
