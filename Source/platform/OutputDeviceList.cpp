#include "platform/OutputDeviceList.h"

void OutputDeviceList::setChangeCallback (std::function<void()> callback)
{
    const std::lock_guard<std::mutex> guard (callbackLock);
    onChange = std::move (callback);
}

void OutputDeviceList::notifyChange()
{
    // Held while calling, so that clearing the callback waits for a call under way.
    const std::lock_guard<std::mutex> guard (callbackLock);

    if (onChange)
        onChange();
}
