#pragma once

#include "platform/MillisecondClock.h"
#include "platform/VolumeFinder.h"

#include <map>
#include <mutex>

/**
    Volumes by serial text, as a simulated transmitter presents and withdraws them. A volume can
    become visible only from a moment of the given clock on, like a drive that takes a while to
    appear after the unit switched. Any thread.
*/
class FakeVolumeFinder : public VolumeFinder
{
public:
    explicit FakeVolumeFinder (MillisecondClock& clock = MillisecondClock::system());

    /** The volume is found from now on. */
    void present (const juce::String& serialTextOfVolume, const juce::File& root);

    /** The volume is found once the clock has moved on this far. */
    void presentAfter (const juce::String& serialTextOfVolume, const juce::File& root, int delayMs);

    void withdraw (const juce::String& serialTextOfVolume);
    int getNumSearches() const;

    juce::String findDriveByVolumeSerial (const juce::String& serial) override;

private:
    struct Volume
    {
        juce::File root;
        juce::uint32 visibleFrom = 0;
    };

    MillisecondClock& clock;
    mutable std::mutex lock;
    std::map<juce::String, Volume> volumes;
    int searches = 0;
};
