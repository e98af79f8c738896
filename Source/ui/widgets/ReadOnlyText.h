#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Makes a text editor a sentence on its parent's background: Regular 14, read-only, wrapped over
    several lines with the given justification, and no background, outline, shadow, highlight or
    caret of its own.
*/
void setUpReadOnlyText (juce::TextEditor& editor, juce::Justification justification);

/** Gives the whole text of a read-only sentence this colour, selected or not. */
void setReadOnlyTextColour (juce::TextEditor& editor, juce::Colour colour);

/** Gives a label its text, a font of the style (see FontStyle) and size (see makeFont), and the justification. */
void setUpLabel (
    juce::Label& label, const juce::String& text, int style, float size, juce::Justification justification);
