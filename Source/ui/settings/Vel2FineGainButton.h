#pragma once

#include "device/Property.h"
#include "device/Vel2.h"
#include "ui/settings/Vel2Settings.h"
#include "ui/widgets/ColouredDrawableButton.h"

/**
    The stepper of the receiver's fine output gain: the gain in dB from -30 to 0 in 3 dB steps,
    with a minus button on the left and a plus button on the right. The whole face takes the
    mouse: a press on the left half is a press of the minus button, on the right half of the plus
    button, and holding it repeats the step.
*/
class Vel2Settings::Vel2FineGainButton : public juce::Component, private juce::Button::Listener
{
public:
    Vel2FineGainButton();
    ~Vel2FineGainButton() override;

    /** The step, 0 (-30 dB) to 10 (0 dB). */
    Property<Vel2::OutputFineGain> value{Vel2::OutputFineGain::Highest};

    /** The dB text of a step ("-30" ... "0"); empty for a value outside 0 to 10. */
    static juce::String getStepText (Vel2::OutputFineGain step);

    juce::String getValueText() const { return valueLabel.getText(); }
    bool isMinusSignShown() const { return minusSign.isVisible(); }
    ColouredDrawableButton& getMinusButton() { return minusButton; }
    ColouredDrawableButton& getPlusButton() { return plusButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;

private:
    void buttonClicked (juce::Button* button) override;
    void showValue (Vel2::OutputFineGain step);

    juce::Label valueLabel, minusSign, unitLabel;
    ColouredDrawableButton minusButton, plusButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2FineGainButton)
};
