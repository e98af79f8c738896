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
/** What to look for: a shown text, a kind of component (its class name), or both (the kind around the text);
    with `above`, the one nearest above a component that shows that text (a control above its caption); with `near`,
    the one nearest to such a component (a button beside its label). */
struct Locator
{
    juce::String text;
    juce::String kind;
    juce::String above;
    juce::String near;
    /** A part of the shown text, instead of or beside the whole of it. */
    juce::String containing;
    /** The component id of a control without text. */
    juce::String id;

    /** Reads "text", "containing", "kind", "id", "above" and "near" from a scenario action; an error when "text",
        "containing", "kind" and "id" are all missing. */
    static juce::Result parse (const juce::var& arguments, Locator& locator);

    juce::String describe() const;
};

/** The text a label, button, text field or menu item shows, or an alert's title; empty for any other component. */
juce::String getShownText (juce::Component& component);

/** Whether a button is on or a menu item carries its tick; nothing for any other component. */
std::optional<bool> isTicked (juce::Component& component);

/** Whether a user can use it: a component that is enabled, a menu item that can be chosen. */
bool isEnabled (juce::Component& component);

/** The first showing component that matches, searched in every showing window front-most first; null when none does. */
juce::Component* find (const Locator& locator);
} // namespace ScreenQuery
