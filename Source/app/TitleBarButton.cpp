/*
 * Fills the title bar's grey (palette id 39), then the subclass's glyph path, which drops to 40%
 * alpha while hovered or disabled.
 */
#include "app/TitleBarButton.h"

#include "app/Palette.h"

TitleBarButton::TitleBarButton() : juce::Button ({})
{
    // Opaque because the fill covers every pixel.
    setOpaque (true);
}

juce::Colour TitleBarButton::getGlyphColour (bool enabled, bool mouseOver)
{
    return juce::Colour ((enabled && !mouseOver) ? 0xffc4c4c4u : 0x66c4c4c4u);
}

void TitleBarButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    g.fillAll (getColour (39));
    g.setColour (getGlyphColour (isEnabled(), shouldDrawButtonAsHighlighted));
    g.fillPath (getGlyph (static_cast<float> (getWidth()), static_cast<float> (getHeight())));
}
