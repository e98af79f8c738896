/*
 * Builds the X from two diagonal strokes, inset from each edge by their own thickness.
 */
#include "app/CloseButton.h"

juce::Path CloseButton::getGlyph (float w, float h) const
{
    const auto t = h * 0.2f;
    juce::Path glyph;
    glyph.addLineSegment ({t, t, w - t, h - t}, t);
    glyph.addLineSegment ({w - t, t, t, h - t}, t);
    return glyph;
}
