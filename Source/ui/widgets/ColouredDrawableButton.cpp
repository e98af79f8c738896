/*
 * Draws an icon button as a background fill, an optional rounded plate and a rounded face one
 * pixel inside it, and can repeat clicks while the button is held. With autoRepeat on, a press
 * arms a one-shot delay timer. When it fires, a repeating timer takes over, and each of its ticks
 * counts a repeat and calls triggerClick, switching to the faster interval once the count passes
 * slowRepeats. Release or destruction stops both timers, and a change to imageScale re-runs
 * resized so the icon inset follows it.
 */
#include "ui/widgets/ColouredDrawableButton.h"

#include <cmath>

ColouredDrawableButton::ColouredDrawableButton() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setOpaque (true);
    // Re-running resized here is what turns a new imageScale into a new edge indent without
    // waiting for a size change.
    imageScale.changed.connect ([this] (float) { resized(); });
}

ColouredDrawableButton::~ColouredDrawableButton()
{
    // Both timers stop before the button goes, so no tick can call triggerClick on it.
    stopRepeat();
}

void ColouredDrawableButton::setColours (juce::Colour face,
                                         juce::Colour faceOn,
                                         juce::Colour plate,
                                         juce::Colour background)
{
    faceColour = face;
    faceOnColour = faceOn;
    plateColour = plate;
    backgroundColour = background;
    repaint();
}

void ColouredDrawableButton::mouseDown (const juce::MouseEvent& e)
{
    if (autoRepeat.get())
    {
        // Any repeat left from an earlier press is cleared, so each press starts from the initial
        // delay with a count of zero.
        stopRepeat();
        startTimer (initialDelayTimer, initialDelayMs);
        repeatCount = 0;
    }

    juce::DrawableButton::mouseDown (e);
}

void ColouredDrawableButton::mouseUp (const juce::MouseEvent& e)
{
    stopRepeat();
    juce::DrawableButton::mouseUp (e);
}

void ColouredDrawableButton::resized()
{
    juce::DrawableButton::resized();

    const auto scale = imageScale.get();
    // The inset follows the larger side, so an 80 by 40 button at scale 0.125 gets round(max(10,
    // 5)) = 10 pixels.
    const auto indent = (int) std::round (juce::jmax ((float) getWidth() * scale, (float) getHeight() * scale));

    // The indent is set only when it differs, which avoids redundant relayouts.
    if (indent != getEdgeIndent())
        setEdgeIndent (indent);
}

void ColouredDrawableButton::paintButton (juce::Graphics& g, bool, bool down)
{
    g.fillAll (backgroundColour);

    const auto alpha = isEnabled() ? 1.0f : 0.5f;
    const auto corner = (float) getHeight() * 0.08f;

    // A fully transparent plate colour skips the plate entirely.
    if (plateColour.getAlpha() != 0)
    {
        g.setColour (plateColour.withAlpha (alpha));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), (float) getHeight(), corner);
    }

    // The off face colour's alpha decides whether any face is drawn, including the on face.
    if (faceColour.getAlpha() != 0)
    {
        auto face = getToggleState() ? faceOnColour : faceColour;

        if (down)
            face = face.darker (0.4f);

        g.setColour (face.withAlpha (alpha));
        g.fillRoundedRectangle (
            1.0f, 1.0f, (float) juce::jmax (getWidth() - 2, 0), (float) juce::jmax (getHeight() - 2, 0), corner);
    }
}

void ColouredDrawableButton::timerCallback (int timerId)
{
    if (timerId == initialDelayTimer)
    {
        // The delay timer fires only once, then hands over to the repeat timer.
        stopTimer (initialDelayTimer);
        startTimer (repeatTimer, repeatIntervalMs);
        return;
    }

    ++repeatCount;

    // Checking the interval restarts the timer only once: the eleventh tick switches to the fast
    // interval and still clicks.
    if (repeatCount > slowRepeats && getTimerInterval (repeatTimer) == repeatIntervalMs)
        startTimer (repeatTimer, fastRepeatIntervalMs);

    triggerClick();
}

void ColouredDrawableButton::stopRepeat()
{
    stopTimer (initialDelayTimer);
    stopTimer (repeatTimer);
}
