#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A drawing made from an embedded SVG file (UiResources::<name>_svg and its size), placed by its
    view box: wherever it is drawn within a box or fitted into a button, its view box fills the
    place, so a drawing lands where the layout's figures (given in view-box units) say, whatever
    margin its ink leaves inside the view box. Null for data that is not a drawing.
*/
std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size);

/** The same, with every use of one colour replaced by another. */
std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size, juce::Colour from, juce::Colour to);
