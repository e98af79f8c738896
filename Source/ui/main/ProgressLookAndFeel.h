#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Everything the progress window shows, as one value: title and message with their fonts and
    colours, the bar's colours, the background, and the button with what it does. Two records
    are equal when all but the two actions are equal, so assigning a record that differs only in
    its actions changes nothing.
*/
struct ProgressLookAndFeel
{
    juce::String title;
    juce::Font titleFont;
    juce::Colour titleColour;
    juce::String message;
    juce::Font messageFont;
    juce::Colour messageColour;
    juce::Colour barBackgroundColour;
    juce::Colour barForegroundColour;
    juce::Colour backgroundColour;
    /** 0 fills the whole area; otherwise the corner size of a rounded rectangle. */
    float cornerRadius = 0.0f;
    bool showButton = false;
    juce::String buttonText;
    juce::Colour buttonTextColour;
    juce::Colour buttonColour;
    /** Run when the button is clicked. */
    std::function<void()> onButtonClick;
    /** Run on a mouse release on the window's content outside its controls. */
    std::function<void()> onClick;

    bool operator== (const ProgressLookAndFeel& other) const;
    bool operator!= (const ProgressLookAndFeel& other) const { return !operator== (other); }
};
