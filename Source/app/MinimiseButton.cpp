/*
 * One bar centred 1.25 thicknesses above the bottom: at height 20, t is 4, so y is 15.
 */
#include "app/MinimiseButton.h"

juce::Path MinimiseButton::getGlyph (float w, float h) const
{
    const auto t = h * 0.2f;
    const auto y = h - 1.25f * t;
    juce::Path glyph;
    glyph.addLineSegment ({0.0f, y, w - t, y}, t);
    return glyph;
}
