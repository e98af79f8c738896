#pragma once

#include "platform/OutputDeviceList.h"

#include <atomic>
#include <memory>
#include <mutex>

/**
    Output devices that a test sets by hand. A change is announced from a thread of its own, as
    the system announces device changes; reads count how often the list was asked for.
*/
class FakeOutputDeviceList : public OutputDeviceList
{
public:
    FakeOutputDeviceList (juce::StringArray names, juce::String defaultName);

    /** Replaces the devices without announcing it. */
    void setDevices (juce::StringArray names, juce::String defaultName);

    /** Replaces the devices and announces the change from a new thread; returns once it is announced. */
    void changeDevices (juce::StringArray names, juce::String defaultName);

    /** Announces a change from a new thread without changing anything. */
    void announceChange();

    /** Counts the reads of the default name; the count outlives the list. */
    std::shared_ptr<const std::atomic<int>> getDefaultReadCount() const { return defaultReads; }

    juce::String getDefaultOutputDeviceName() override;
    juce::StringArray getOutputDeviceNames() override;

private:
    mutable std::mutex lock;
    juce::StringArray outputNames;
    juce::String defaultOutputName;
    std::shared_ptr<std::atomic<int>> defaultReads = std::make_shared<std::atomic<int>> (0);
};
