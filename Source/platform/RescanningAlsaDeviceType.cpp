/*
 * Wraps JUCE's ALSA device type and replaces the whole inner object on every scan, so each scan
 * reads ALSA afresh. Every query and every device creation is passed to the current inner object.
 * Before the first scan, or when no ALSA type can be made, names are empty, indexes are -1 and no
 * device is created.
 */
#include "platform/RescanningAlsaDeviceType.h"

RescanningAlsaDeviceType::RescanningAlsaDeviceType() : juce::AudioIODeviceType ("ALSA") {}

RescanningAlsaDeviceType::~RescanningAlsaDeviceType() = default;

void RescanningAlsaDeviceType::scanForDevices()
{
    // The old type goes first: its destructor resets ALSA's error handler, which the new one's
    // constructor sets again to keep ALSA's probing messages off the terminal.
    alsa.reset();
    // This may give null, and each method below checks for that.
    alsa.reset (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());

    if (alsa == nullptr)
        return;

    jassert (alsa->getTypeName() == getTypeName());
    alsa->scanForDevices();
}

juce::StringArray RescanningAlsaDeviceType::getDeviceNames (bool wantInputNames) const
{
    return alsa != nullptr ? alsa->getDeviceNames (wantInputNames) : juce::StringArray();
}

int RescanningAlsaDeviceType::getDefaultDeviceIndex (bool forInput) const
{
    return alsa != nullptr ? alsa->getDefaultDeviceIndex (forInput) : -1;
}

int RescanningAlsaDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    return alsa != nullptr ? alsa->getIndexOfDevice (device, asInput) : -1;
}

bool RescanningAlsaDeviceType::hasSeparateInputsAndOutputs() const
{
    return true;
}

juce::AudioIODevice* RescanningAlsaDeviceType::createDevice (const juce::String& outputDeviceName,
                                                             const juce::String& inputDeviceName)
{
    // The device comes from the inner type made by the latest scan.
    return alsa != nullptr ? alsa->createDevice (outputDeviceName, inputDeviceName) : nullptr;
}
