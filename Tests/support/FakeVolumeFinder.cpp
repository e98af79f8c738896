/*
 * Maps serial texts to root folders under one mutex, so a test can present and withdraw volumes on
 * any thread while the code under test searches them; getNumSearches reports how many searches
 * ran.
 */
#include "support/FakeVolumeFinder.h"

void FakeVolumeFinder::present (const juce::String& serialTextOfVolume, const juce::File& root)
{
    const std::scoped_lock sl (lock);
    // Presenting the same serial again replaces its root.
    volumes[serialTextOfVolume] = root;
}

void FakeVolumeFinder::withdraw (const juce::String& serialTextOfVolume)
{
    const std::scoped_lock sl (lock);
    volumes.erase (serialTextOfVolume);
}

int FakeVolumeFinder::getNumSearches() const
{
    const std::scoped_lock sl (lock);
    return searches;
}

juce::String FakeVolumeFinder::findDriveByVolumeSerial (const juce::String& serial)
{
    const std::scoped_lock sl (lock);
    ++searches;
    const auto found = volumes.find (serial);
    // An unknown serial gives an empty string, and the search still counts.
    return found != volumes.end() ? found->second.getFullPathName() : juce::String();
}
