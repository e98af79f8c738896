/*
 * Holds the device names and the default under a mutex, announces changes through notifyChange on
 * a short-lived thread, and counts reads of the default in a shared counter.
 */
#include "support/fakes/FakeOutputDeviceList.h"

#include <thread>

FakeOutputDeviceList::FakeOutputDeviceList (juce::StringArray names, juce::String defaultName)
{
    setDevices (std::move (names), std::move (defaultName));
}

void FakeOutputDeviceList::setDevices (juce::StringArray names, juce::String defaultName)
{
    const std::lock_guard<std::mutex> guard (lock);
    outputNames = std::move (names);
    defaultOutputName = std::move (defaultName);
}

void FakeOutputDeviceList::changeDevices (juce::StringArray names, juce::String defaultName)
{
    setDevices (std::move (names), std::move (defaultName));
    announceChange();
}

void FakeOutputDeviceList::announceChange()
{
    // join blocks until notifyChange has returned on the new thread, so the caller sees the
    // announcement finished.
    std::thread ([this] { notifyChange(); }).join();
}

juce::String FakeOutputDeviceList::getDefaultOutputDeviceName()
{
    const std::lock_guard<std::mutex> guard (lock);
    ++*defaultReads;
    return defaultOutputName;
}

juce::StringArray FakeOutputDeviceList::getOutputDeviceNames()
{
    const std::lock_guard<std::mutex> guard (lock);
    return outputNames;
}
