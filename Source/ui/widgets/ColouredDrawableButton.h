#pragma once

#include "device/Property.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    An icon button on a coloured, rounded face: a plate under the face, the face in its own colour
    for each toggle state (darker while pressed), and the icon inset by a fraction of the larger
    side. The owner sets the colours for the current appearance. With autoRepeat on, holding the
    button clicks it again 440 ms after the press, then every 140 ms, and every 60 ms after eleven
    repeats, besides the ordinary click on release.
*/
class ColouredDrawableButton : public juce::DrawableButton, private juce::MultiTimer
{
public:
    /** The timers of the press-and-hold repeat. */
    enum TimerId
    {
        initialDelayTimer = 0,
        repeatTimer = 1
    };

    static constexpr int initialDelayMs = 300;
    static constexpr int repeatIntervalMs = 140;
    static constexpr int fastRepeatIntervalMs = 60;
    /** Repeats made at the first interval before the faster one takes over. */
    static constexpr int slowRepeats = 10;

    ColouredDrawableButton();
    ~ColouredDrawableButton() override;

    /** Sets the face for each toggle state, the plate and the background, and repaints. */
    void setColours (juce::Colour face, juce::Colour faceOn, juce::Colour plate, juce::Colour background);

    /** Press-and-hold repeats the click. */
    Property<bool> autoRepeat{false};
    /** The icon's inset as a fraction of the button's larger side. */
    Property<float> imageScale{0.125f};

    juce::Colour faceColour, faceOnColour, plateColour, backgroundColour;
    /** Repeats since the last press. */
    int repeatCount = 0;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    /** One step of the repeat; public so that a test can step it on its own clock. */
    void timerCallback (int timerId) override;

    using juce::MultiTimer::getTimerInterval;
    using juce::MultiTimer::isTimerRunning;

private:
    void stopRepeat();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColouredDrawableButton)
};
