#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What a user sees on the screen, read from the program's showing windows: the texts shown in
    labels, buttons and text fields, and components found by such a text or by their kind. The
    end-to-end scenarios point at things with it, as a user would, and check what shows.
*/
namespace ScreenQuery
{
/** What to look for: a shown text, a kind of component (its class name), or both (the kind around the text). */
struct Locator
{
    juce::String text;
    juce::String kind;

    /** Reads "text" and "kind" from a scenario action; an error when both are missing. */
    static juce::Result parse (const juce::var& arguments, Locator& locator);

    juce::String describe() const;
};

/** The text a label, button, text field or pop-up menu item shows, or an alert's title; empty for any other component.
 */
juce::String getShownText (const juce::Component& component);

/** Whether a user can use it: a component that is enabled, a menu item that can be chosen. */
bool isEnabled (const juce::Component& component);

/** The first showing component that matches, searched in every showing window front-most first; null when none does. */
juce::Component* find (const Locator& locator);
} // namespace ScreenQuery
