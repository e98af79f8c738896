#pragma once

#include <juce_events/juce_events.h>

/**
    Hands the X events that already wait in the program's X connection to the framework's event
    handler, about once a frame, on the message thread.

    The framework reads X events only when the connection's socket has data to read. Its own calls
    that wait for an answer from the X server (destroying a window waits until the server has done
    so) read every event sent before that answer into the connection's queue, where nothing looks at
    them until the server happens to send something more. So when a pop-up, a menu or a dialog went
    away, the Expose that asks the main window to redraw the uncovered area could stay unhandled for
    many seconds, and without a compositor the gone window's picture stayed on the screen until the
    pointer passed over it.
*/
class XEventQueueWatcher : private juce::Timer
{
public:
    XEventQueueWatcher();
    ~XEventQueueWatcher() override;

private:
    /** Hands on what waits in the queue now, if anything does. */
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueWatcher)
};
