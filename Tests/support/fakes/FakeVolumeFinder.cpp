/*
 * Maps serial text to a root folder and the clock time from which it is visible, and answers each
 * search with the root's full path. Every search is counted, and all access goes through one lock.
 */
#include "support/fakes/FakeVolumeFinder.h"

FakeVolumeFinder::FakeVolumeFinder (MillisecondClock& timeSource) : clock (timeSource) {}

void FakeVolumeFinder::present (const juce::String& serialTextOfVolume, const juce::File& root)
{
    presentAfter (serialTextOfVolume, root, 0);
}

void FakeVolumeFinder::presentAfter (const juce::String& serialTextOfVolume, const juce::File& root, int delayMs)
{
    const std::scoped_lock sl (lock);
    volumes[serialTextOfVolume] = {root, clock.getMilliseconds() + (juce::uint32) delayMs};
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

    // The difference is taken modulo 2^32 and read as signed, so it holds across the clock
    // wrapping: visibleFrom 0xFFFFFFF0 with now 0x10 gives +32, which is visible.
    if (found == volumes.end() || (juce::int32) (clock.getMilliseconds() - found->second.visibleFrom) < 0)
        return {};

    return found->second.root.getFullPathName();
}
