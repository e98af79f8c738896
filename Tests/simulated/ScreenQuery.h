#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    What a user sees on the screen, read from the program's showing windows: the texts shown in
    labels, buttons, text fields and menu items, and components found by such a text or by their kind. The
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

/** The text a label, button, text field or menu item shows; empty for any other component. */
juce::String getShownText (juce::Component& component);

/** Whether a button is on or a menu item carries its tick; nothing for any other component. */
std::optional<bool> isTicked (juce::Component& component);

/** The first showing component that matches, searched in every showing window front-most first; null when none does. */
juce::Component* find (const Locator& locator);
} // namespace ScreenQuery
