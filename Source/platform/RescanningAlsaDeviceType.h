#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/**
    JUCE's ALSA device type, read afresh on every scanForDevices(). JUCE's own type reads the
    system once and keeps that list for good, so a sound card plugged in later could never be
    opened by name; this one forgets the old list and asks ALSA again. Scanning lists the PCM
    devices from ALSA's configuration without opening them.

    The type name is JUCE's ("ALSA"), because the devices it creates report that name and the
    device manager finds their type by it.
*/
class RescanningAlsaDeviceType : public juce::AudioIODeviceType
{
public:
    RescanningAlsaDeviceType();
    ~RescanningAlsaDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    std::unique_ptr<juce::AudioIODeviceType> alsa; // null until the first scan

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RescanningAlsaDeviceType)
};
