/*
 * Draws a toggling icon button that writes its own text. The base class paints the icon, then the
 * text is drawn on one line starting at textTop, at half alpha while the button is disabled.
 */
#include "ui/settings/Vel2SettingsButton.h"

#include "app/Fonts.h"
#include "app/Palette.h"

Vel2Settings::Vel2SettingsButton::Vel2SettingsButton()
{
    setButtonStyle (juce::DrawableButton::ImageAboveTextLabel);
    setClickingTogglesState (true);
}

Vel2Settings::Vel2SettingsButton::~Vel2SettingsButton() = default;

void Vel2Settings::Vel2SettingsButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    ColouredDrawableButton::paintButton (g, highlighted, down);

    const auto font = makeFont (FontStyle::regular, 10.0f);
    g.setFont (font);
    g.setColour (getColour (0).withAlpha (isEnabled() ? 1.0f : 0.5f));
    // The text box spans the full width and is one font-height tall; drawFittedText squeezes text
    // that is too long onto that single line.
    g.drawFittedText (
        getButtonText(), 0, textTop, getWidth(), juce::roundToInt (font.getHeight()), juce::Justification::centred, 1);
}
