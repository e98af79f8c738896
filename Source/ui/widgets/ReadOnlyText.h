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
