#pragma once

#include "device/Property.h"
#include "platform/OutputDeviceList.h"

#include <memory>
#include <vector>

/**
    Keeps the name of the system's default audio output device in a Property, and lists the names
    of the active output devices. A change that the system reports on any thread is posted to the
    message thread, where the name is read again; a change posted just before the watcher goes is
    dropped.
*/
class OutputDeviceWatcher
{
public:
    /** Starts listening to the devices and reads the default name once. Message thread. */
    explicit OutputDeviceWatcher (std::unique_ptr<OutputDeviceList> devices);
    ~OutputDeviceWatcher();

    /** Reads the default device's name into defaultOutputDevice; an unchanged name notifies nobody. */
    void updateDefaultDeviceName();

    /** The names of the active output devices in the system's order, leaving out empty names. */
    std::vector<juce::String> getOutputDeviceNames() const;

    /** The default output device's name; "" when there is none. Set on the message thread only. */
    Property<juce::String> defaultOutputDevice;

private:
    std::unique_ptr<OutputDeviceList> devices;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OutputDeviceWatcher)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputDeviceWatcher)
};
