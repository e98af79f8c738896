/*
 * Publishes the default output device name and keeps it current. Change notifications from the
 * device list are posted to the message thread, where the property is updated.
 */
#include "audio/playback/OutputDeviceWatcher.h"

#include <juce_events/juce_events.h>

OutputDeviceWatcher::OutputDeviceWatcher (std::unique_ptr<OutputDeviceList> deviceList)
    : devices (std::move (deviceList))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (devices != nullptr);

    // Made here, on the message thread; the device thread only copies it into the posted call.
    juce::WeakReference<OutputDeviceWatcher> weakThis (this);

    // The device list may call back on another thread. Reading the name is deferred to the message
    // thread, and the weak reference drops posts that arrive after destruction.
    devices->setChangeCallback (
        [weakThis]
        {
            juce::MessageManager::callAsync (
                [weakThis]
                {
                    if (auto* watcher = weakThis.get())
                        watcher->updateDefaultDeviceName();
                });
        });

    updateDefaultDeviceName();
}

OutputDeviceWatcher::~OutputDeviceWatcher()
{
    // Cleared so the device list makes no further calls into this object.
    devices->setChangeCallback (nullptr);
}

void OutputDeviceWatcher::updateDefaultDeviceName()
{
    JUCE_ASSERT_MESSAGE_THREAD
    defaultOutputDevice.set (devices->getDefaultOutputDeviceName());
}

std::vector<juce::String> OutputDeviceWatcher::getOutputDeviceNames() const
{
    std::vector<juce::String> names;

    // Empty names are left out of the list.
    for (const auto& name : devices->getOutputDeviceNames())
        if (name.isNotEmpty())
            names.push_back (name);

    return names;
}
