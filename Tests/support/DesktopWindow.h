#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether the tests run on an X display, which windows and input through their peers need. */
inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/**
    Puts the component on the desktop as a window of its own at the screen position, showing, and
    waits until it has the keyboard focus, which bare Xvfb gives only when asked; false when the
    focus does not come. Typed keys then reach what takes the focus inside it.
*/
inline bool showAsFocusedWindow (juce::Component& window, juce::Point<int> position)
{
    window.setTopLeftPosition (position);
    window.setWantsKeyboardFocus (true);
    window.addToDesktop (0);
    window.setVisible (true);
    return MessagePump::runUntil (
        [&]
        {
            window.grabKeyboardFocus();
            return window.hasKeyboardFocus (true);
        });
}
