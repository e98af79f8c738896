#include "ui/waveform/ExportButton.h"

#include "app/Fonts.h"
#include "app/Palette.h"

#include <cmath>

// Paints a flat export button: a background fill, then a grey shape rounded on one or both sides
// according to style, then white text. A change of style repaints it, and getIdealWidth lets a
// layout size the button to its text.
WaveformPanel::ExportButton::ExportButton (const juce::String& buttonText)
    : juce::Button ({}), font (makeFont (regular, 14.0f))
{
    // Kept as the button's own text, where accessibility and anyone reading the window find it.
    setButtonText (buttonText);
    style.changed.connect ([this] (StyleType) { repaint(); });
}

int WaveformPanel::ExportButton::getIdealWidth() const
{
    // Text width plus 40 px: text 60.3 px wide gives 101.
    return (int) std::ceil (font.getStringWidthFloat (getButtonText())) + 40;
}

void WaveformPanel::ExportButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (getColour (22));
    g.fillRect (bounds);

    auto colour = juce::Colour (0xff545454);

    if (!isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    if (down)
        colour = colour.darker (0.1f);

    // Left corners are rounded unless the style is RoundedRight, right corners unless it is
    // RoundedLeft; Rounded rounds all four.
    const auto left = style.get() != RoundedRight;
    const auto right = style.get() != RoundedLeft;
    juce::Path shape;
    shape.addRoundedRectangle (
        bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 4.0f, 4.0f, left, right, left, right);
    g.setColour (colour);
    g.fillPath (shape);

    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}
