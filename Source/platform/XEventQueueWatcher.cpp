// The framework's X declarations (its window system and its X library calls) are only shown to a
// file that asks for them before the first include of the framework.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/XEventQueueWatcher.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
constexpr int intervalMs = 15;
}

XEventQueueWatcher::XEventQueueWatcher()
{
    startTimer (intervalMs);
}

XEventQueueWatcher::~XEventQueueWatcher()
{
    stopTimer();
}

void XEventQueueWatcher::timerCallback()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    int waiting = 0;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only counts what has been read already: no request to the server, nothing read from the socket.
        waiting = x.xEventsQueued (display, QueuedAlready);
    }

    // The framework's own handler for the connection takes them (and whatever else has come) out of
    // the queue, as it would have done had the socket woken it.
    if (waiting > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x.xConnectionNumber (display));
}
