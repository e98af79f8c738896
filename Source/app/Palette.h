#pragma once

#include <juce_graphics/juce_graphics.h>

/** True while the interface shows its dark colours; false (light) at start. Only the appearance
    decision writes it; every palette lookup reads it at the moment of drawing. */
extern bool darkAppearance;

/** The colour with this palette id (0 to 39) for the current appearance; any other id gives
    transparent black. */
juce::Colour getColour (int id);
