/*
 * Connects the audio device to the player. Each device block is wrapped, zeroed and handed to the
 * player. When the device starts, its sample rate and block size go into the shared
 * AudioDeviceState.
 */
#include "app/ZelkCorvaneAudioCallback.h"

ZelkCorvaneAudioCallback::ZelkCorvaneAudioCallback (AudioDeviceState& state) : deviceState (state) {}

void ZelkCorvaneAudioCallback::audioDeviceIOCallbackWithContext (const float* const*,
                                                                 int,
                                                                 float* const* outputs,
                                                                 int numOutputs,
                                                                 int numSamples,
                                                                 const juce::AudioIODeviceCallbackContext&)
{
    // Wraps the device's channels without copying; the audio thread never allocates.
    juce::AudioBuffer<float> buffer (outputs, numOutputs, numSamples);
    // Zeroed first, so with no player the device gets silence rather than whatever the buffer
    // held.
    buffer.clear();

    if (player != nullptr)
        player->getNextAudioBlock (buffer);
}

void ZelkCorvaneAudioCallback::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Published once per start, before the device asks for its first block.
    deviceState.sampleRate.set (device->getCurrentSampleRate());
    deviceState.bufferSize.set ((std::uint64_t) device->getCurrentBufferSizeSamples());
}
