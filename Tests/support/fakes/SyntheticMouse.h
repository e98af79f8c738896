/*
 * Builds a juce::MouseEvent that test code can pass straight to a component's mouse handlers,
 * without any real input.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A mouse event on a component at a point of its own, from the main mouse source, for calling its handlers. */
inline juce::MouseEvent makeMouseEvent (juce::Component& target,
                                        juce::Point<float> position,
                                        juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier)
{
    /* One timestamp serves as both the event time and the mouse-down time, and the position
       doubles as the mouse-down position. The target is both the event and original component,
       with one click and no drag (the trailing 1 and false). */
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &target,
                             &target,
                             now,
                             position,
                             now,
                             1,
                             false);
}
