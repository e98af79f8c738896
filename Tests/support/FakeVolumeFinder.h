#pragma once

#include "platform/VolumeFinder.h"

#include <map>
#include <mutex>

/** Volumes by serial text, as a simulated transmitter presents and withdraws them; any thread. */
class FakeVolumeFinder : public VolumeFinder
{
public:
    void present (const juce::String& serialTextOfVolume, const juce::File& root);
    void withdraw (const juce::String& serialTextOfVolume);
    int getNumSearches() const;

    juce::String findDriveByVolumeSerial (const juce::String& serial) override;

private:
    mutable std::mutex lock;
    std::map<juce::String, juce::File> volumes;
    int searches = 0;
};
