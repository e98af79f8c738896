/*
 * Lays out and drives the progress window's content: two labels, a progress bar and a button, all
 * restyled from one style Property. The constructor subscribes to three Properties. A style change
 * rewrites the texts, colours and button visibility, then lays out and repaints. A showBar change
 * toggles the bar and resyncs shownProgress, which the bar reads by reference. A progress change
 * only updates shownProgress. Clicks on the button reach pressButton, and a mouse release on the
 * component itself runs the style's onClick.
 */
#include "ui/main/ProgressComponent.h"

namespace
{
/** int (value x k / 63) in single precision: the layout's fractions of the height. */
int sixtyThirds (int value, int k)
{
    // The maths is done in float and then truncated toward zero: for a value of 126, k 8 gives
    // 1008 / 63 = 16 and k 18 gives 36.
    return (int) ((float) value * (float) k / 63.0f);
}
} // namespace

ProgressComponent::ProgressComponent (Property<ProgressLookAndFeel>& styleToFollow,
                                      Property<bool>& showBarToFollow,
                                      Property<double>& progressToFollow)
    : style (styleToFollow), showBar (showBarToFollow), progress (progressToFollow)
{
    // Both labels start hidden, and applyText shows each only when its text is not empty. They let
    // clicks through, so mouseUp on this component also sees releases over the text.
    for (auto* label : {&title, &message})
    {
        label->setBorderSize ({});
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addChildComponent (*label);
    }

    // These colours hold only until applyStyle, at the end of the constructor, sets the style's
    // bar colours.
    bar.setPercentageDisplay (false);
    bar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xffffffff));
    bar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff65c979));
    bar.setInterceptsMouseClicks (false, false);
    addChildComponent (bar);

    addChildComponent (button);
    button.addListener (this);

    styleConnection = style.changed.connectScoped ([this] (const ProgressLookAndFeel& r) { applyStyle (r); });
    showBarConnection = showBar.changed.connectScoped (
        [this] (bool shown)
        {
            bar.setVisible (shown);
            // Showing or hiding the bar also refreshes shownProgress from progress, so the bar
            // starts from the current value.
            shownProgress = progress.get();
        });
    // Only the double the bar holds by reference is written; juce::ProgressBar picks it up on its
    // own, so no repaint is needed here.
    progressConnection = progress.changed.connectScoped ([this] (double value) { shownProgress = value; });

    // The style is applied once here so the content is styled before any change arrives. setSize
    // then triggers resized with the label visibility already decided.
    applyStyle (style.get());
    setSize (400, 126);
}

ProgressComponent::~ProgressComponent()
{
    // The listener is detached in the destructor body, before the button member is destroyed.
    button.removeListener (this);
}

void ProgressComponent::pressButton()
{
    const auto& current = style.get();

    // Does nothing while the button is hidden or has no action, so a window close with no button
    // shown is ignored.
    if (current.showButton && current.onButtonClick != nullptr)
    {
        auto action = current.onButtonClick; // the action may assign another style
        action();
    }
}

void ProgressComponent::mouseUp (const juce::MouseEvent&)
{
    // Reached for releases on the background, labels and bar, which let clicks through. The action
    // is copied before running for the same reason as in pressButton.
    if (style.get().onClick != nullptr)
    {
        auto action = style.get().onClick;
        action();
    }
}

void ProgressComponent::paint (juce::Graphics& g)
{
    const auto& current = style.get();
    g.setColour (current.backgroundColour);

    // A radius of exactly 0 fills the whole area with no rounding.
    if (current.cornerRadius != 0.0f)
        g.fillRoundedRectangle (getLocalBounds().toFloat(), current.cornerRadius);
    else
        g.fillAll();
}

void ProgressComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (title.isVisible())
        title.setBounds (0, sixtyThirds (h, 8), w, juce::roundToInt (title.getFont().getHeight()));

    // Everything below starts at 18/63 of the height. Each later piece takes a fraction of what
    // remains, clamped so rem never drops below zero. For h 126: top 36, rem 90.
    auto top = juce::jmin (h, sixtyThirds (h, 18));
    auto rem = h - top;

    if (message.isVisible())
    {
        // The message takes 6/63, then 10/63, of the remainder: rem 90 gives a gap of 8 and a
        // height of 13, so the message sits at y 44 and leaves 69.
        const auto gap = juce::jmin (rem, sixtyThirds (rem, 6));
        rem -= gap;
        const auto height = juce::jmin (rem, sixtyThirds (rem, 10));
        message.setBounds (0, top + gap, w, height);
        rem -= height;
        top += gap + height;
    }

    // This gap comes before the bar whether or not the message shows, so a hidden message hands
    // its space down. 69 left gives 6, making rem 63 and top 63. A hidden title moves nothing.
    const auto gap = juce::jmin (rem, sixtyThirds (rem, 6));
    rem -= gap;
    top += gap;

    // The bar keeps its place while hidden.
    const auto side = sixtyThirds (rem, 8);
    // The side margins are 8/63 of what remains, clamped so the bar width never goes negative: rem
    // 63 and w 400 give margins of 8 and a bar 384 wide and 14 high.
    const auto left = juce::jmin (w, side);
    const auto right = juce::jmin (w - left, side);
    const auto barHeight = juce::jmin (rem, sixtyThirds (rem, 14));
    bar.setBounds (left, top, w - left - right, barHeight);
    rem -= barHeight;

    const auto buttonHeight = sixtyThirds (rem, 13);
    const auto a = juce::jmin (h, h - sixtyThirds (rem, 38));
    // The button width follows the bar width just set: 384 gives 133.
    const auto buttonWidth = (int) ((float) bar.getWidth() * 0.3475f);
    // The button is centred vertically in a band of height a that ends at the bottom edge. With h
    // 126 and rem 49, a = 126 - 29 = 97 and the height is 10, so y = 29 + 43 = 72.
    button.setBounds ((w - buttonWidth) / 2, (a - buttonHeight) / 2 - a + h, buttonWidth, buttonHeight);
}

void ProgressComponent::buttonClicked (juce::Button*)
{
    pressButton();
}

void ProgressComponent::applyText (juce::Label& label,
                                   const juce::String& text,
                                   const juce::Font& font,
                                   juce::Colour colour)
{
    // dontSendNotification keeps a restyle from reaching the label's text listeners.
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    label.setVisible (text.isNotEmpty());
}

void ProgressComponent::applyStyle (const ProgressLookAndFeel& r)
{
    applyText (title, r.title, r.titleFont, r.titleColour);
    applyText (message, r.message, r.messageFont, r.messageColour);

    bar.setColour (juce::ProgressBar::backgroundColourId, r.barBackgroundColour);
    bar.setColour (juce::ProgressBar::foregroundColourId, r.barForegroundColour);

    button.setButtonText (r.buttonText);
    button.setColour (juce::TextButton::buttonColourId, r.buttonColour);
    // On and off states share one colour, so the button looks the same in either toggle state.
    button.setColour (juce::TextButton::buttonOnColourId, r.buttonColour);
    button.setColour (juce::TextButton::textColourOffId, r.buttonTextColour);
    button.setColour (juce::TextButton::textColourOnId, r.buttonTextColour);
    button.setVisible (r.showButton);

    // Called directly because label and button visibility can change the layout even when the size
    // stays the same.
    resized();
    repaint();
}
