#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

/**
    The system's audio output devices as the program sees them: the default device's name, the
    names of the active devices, and a notice when they may have changed. The names open by name
    in the audio device manager that plays the recordings.
*/
class OutputDeviceList
{
public:
    virtual ~OutputDeviceList() = default;

    /** The default output device's name, or "" when there is none. Message thread. */
    virtual juce::String getDefaultOutputDeviceName() = 0;

    /** The names of the active output devices in the system's order. Message thread. */
    virtual juce::StringArray getOutputDeviceNames() = 0;

    /**
        Sets the function called, on any thread, when the devices or the default may have changed;
        an empty function stops the notices. Once this returns, the previous function is never
        called again, so its owner may go.
    */
    void setChangeCallback (std::function<void()> callback);

protected:
    /** Calls the change callback, if any; any thread. */
    void notifyChange();

private:
    std::mutex callbackLock;
    std::function<void()> onChange;
};
