/*
 * Draws the fine gain stepper's face and keeps its two small buttons, its labels and its value in
 * step. The buttons neither catch the mouse nor draw a background. The face's mouseDown sends the
 * press to the minus or the plus button by half, mouseUp releases both, and each button's click
 * moves value one step within the limits. A change of value redraws the number and the sign, and
 * sets which buttons are enabled.
 */
#include "ui/settings/Vel2FineGainButton.h"

#include "UiResources.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "ui/widgets/EmbeddedDrawable.h"
#include "ui/widgets/ReadOnlyText.h"
#include "ui/widgets/RecolouredImages.h"

#include <cmath>

namespace
{
// Integer bounds of the step enum, used both to clamp clicks and to reject out-of-range steps in
// getStepText.
constexpr int lowest = (int) Vel2::OutputFineGain::Lowest, highest = (int) Vel2::OutputFineGain::Highest;
} // namespace

Vel2Settings::Vel2FineGainButton::Vel2FineGainButton()
{
    setUpLabel (valueLabel, {}, FontStyle::regular, 20.0f, juce::Justification::centred);
    setUpLabel (minusSign, "-", FontStyle::regular, 20.0f, juce::Justification::centredRight);
    setUpLabel (unitLabel, "dB", FontStyle::regular, 10.0f, juce::Justification::centred);

    // The labels only show: the whole button takes the clicks.
    for (auto* label : {&valueLabel, &minusSign, &unitLabel})
    {
        label->setBorderSize ({});
        label->setInterceptsMouseClicks (false, false);
    }

    for (auto* button : {&minusButton, &plusButton})
    {
        // Held presses repeat through the buttons' autoRepeat. The buttons take no clicks
        // themselves and draw no colour, since this component paints the face.
        button->autoRepeat.set (true);
        button->setInterceptsMouseClicks (false, false);
        button->setColours ({}, {}, {}, {});
        button->setOpaque (false);
        button->addListener (this);
    }

    for (auto* child :
         std::initializer_list<juce::Component*>{&valueLabel, &minusSign, &unitLabel, &minusButton, &plusButton})
        addAndMakeVisible (child);

    value.changed.connect ([this] (Vel2::OutputFineGain step) { showValue (step); });
    // Shows the text and button states for the property's initial value, Highest, before any
    // change fires.
    showValue (Vel2::OutputFineGain::Highest);
    lookAndFeelChanged();
}

Vel2Settings::Vel2FineGainButton::~Vel2FineGainButton()
{
    minusButton.removeListener (this);
    plusButton.removeListener (this);
}

juce::String Vel2Settings::Vel2FineGainButton::getStepText (Vel2::OutputFineGain step)
{
    const auto index = (int) step;

    if (index < lowest || index > highest)
        return {};

    // Steps are 3 dB apart and end at 0 dB on highest. With highest 10, step 4 gives (4 - 10) * 3
    // = -18.
    return juce::String ((index - highest) * 3);
}

void Vel2Settings::Vel2FineGainButton::showValue (Vel2::OutputFineGain step)
{
    const auto index = (int) step;
    // The number is shown without its sign. A separate minus label, hidden only at 0 dB, is placed
    // right before it.
    valueLabel.setText (getStepText (step).removeCharacters ("-"), juce::dontSendNotification);
    minusSign.setVisible (index != highest);
    // At lowest the minus button is disabled and at highest the plus button, so neither can step
    // past an end.
    minusButton.setEnabled (index > lowest);
    plusButton.setEnabled (index < highest);
    // The number's width changes with its digits, so the sign has to be placed again.
    resized();
}

void Vel2Settings::Vel2FineGainButton::buttonClicked (juce::Button* button)
{
    const auto step = (int) value.get() + (button == &minusButton ? -1 : 1);
    // Clamped, so a step that would go past an end leaves the value where it is.
    value.set ((Vel2::OutputFineGain) juce::jlimit (lowest, highest, step));
}

void Vel2Settings::Vel2FineGainButton::mouseDown (const juce::MouseEvent& e)
{
    // The press goes to the button under that half; x exactly at half the width counts as the
    // left.
    auto& target = e.x <= getWidth() / 2 ? minusButton : plusButton;
    target.mouseDown (e);
}

void Vel2Settings::Vel2FineGainButton::mouseUp (const juce::MouseEvent& e)
{
    // Both buttons get the release, so whichever took the press ends it without this component
    // tracking which.
    minusButton.mouseUp (e);
    plusButton.mouseUp (e);
}

void Vel2Settings::Vel2FineGainButton::paint (juce::Graphics& g)
{
    const auto corner = (float) getHeight() * 0.08f;
    g.setColour (getColour (15));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
    g.setColour (getColour (7));
    g.fillRoundedRectangle (getLocalBounds().reduced (1).toFloat(), corner);
}

void Vel2Settings::Vel2FineGainButton::resized()
{
    const auto w = getWidth();
    // The number's ink width places the sign. With width 56 and a 20-pixel number, the sign box is
    // (56 - 20) / 2 = 18 wide and ends where the number begins.
    const auto textWidth = (int) std::ceil (valueLabel.getFont().getStringWidthFloat (valueLabel.getText()));

    valueLabel.setBounds (0, 12, w, 18);
    // The labels have no border, so the sign's right-aligned glyph ends where the centred number starts.
    minusSign.setBounds (0, 12, (w - textWidth) / 2, 18);
    unitLabel.setBounds (0, 32, w, 12);

    // The buttons are at most 10 by 10 and sit in the bottom corners, 3 pixels in. On a 56 by 56
    // face the inner box is 50 by 50, so minus sits at (3, 43) and plus at (43, 43); on a face
    // under 6 pixels the sizes clamp to 0.
    const auto inner = getLocalBounds().reduced (3);
    const auto iw = juce::jmax (0, inner.getWidth()), ih = juce::jmax (0, inner.getHeight());
    const auto side = juce::jmin (ih, 10);
    const auto y = 3 + ih - side;
    minusButton.setBounds (3, y, juce::jmin (iw, 10), side);

    // The plus button gets only what the minus button leaves, up to 10, so on a narrow face the
    // two never overlap.
    const auto plusWidth = juce::jmin (iw - juce::jmin (iw, 10), 10);
    plusButton.setBounds (3 + iw - plusWidth, y, plusWidth, side);
}

void Vel2Settings::Vel2FineGainButton::lookAndFeelChanged()
{
    // All text and both icons take colour 17, with the last image colour 40% darker.
    const auto ink = getColour (17);

    for (auto* label : {&valueLabel, &minusSign, &unitLabel})
        label->setColour (juce::Label::textColourId, ink);

    setRecolouredImages (minusButton,
                         loadDrawable (UiResources::minus_svg, UiResources::minus_svgSize),
                         {},
                         ink,
                         ink,
                         ink.darker (0.4f));
    setRecolouredImages (
        plusButton, loadDrawable (UiResources::plus_svg, UiResources::plus_svgSize), {}, ink, ink, ink.darker (0.4f));
}
