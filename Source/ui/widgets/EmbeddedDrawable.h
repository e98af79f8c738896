#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A drawing made from an embedded SVG file (UiResources::<name>_svg and its size). */
std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size);

/** The same, with every use of one colour replaced by another. */
std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size, juce::Colour from, juce::Colour to);
