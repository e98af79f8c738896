#pragma once

#include "support/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <stdexcept>

/** The descendant of `root` with this component id, as T; throws when there is none of that type. */
template <typename T>
T& findChild (juce::Component& root, const juce::String& componentId)
{
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == componentId)
            if (auto* found = dynamic_cast<T*> (child))
                return *found;

        try
        {
            return findChild<T> (*child, componentId);
        }
        catch (const std::out_of_range&)
        {
        }
    }

    throw std::out_of_range (("no child " + componentId).toStdString());
}

/** Whether the widget shows: it and every ancestor up to `root` are visible. */
inline bool isShownWithin (const juce::Component& root, const juce::Component& widget)
{
    for (auto* c = &widget; c != nullptr && c != &root; c = c->getParentComponent())
        if (!c->isVisible())
            return false;

    return true;
}

/**
    Clicks the button as a user would (triggerClick posts the click) and runs the message loop
    until the click has been handled; false when it was not within 2 s (a hidden or disabled
    button takes no click).
*/
inline bool click (juce::Button& button)
{
    auto handled = false;
    auto previous = std::move (button.onClick);
    button.onClick = [&handled] { handled = true; };
    button.triggerClick();
    const auto done = MessagePump::runUntil ([&handled] { return handled; }, 2000);
    button.onClick = std::move (previous);
    return done;
}
