/*
 * Checks the fine-gain stepper, the battery indicator and the settings button. The stepper shows a
 * step as a number beside a separate minus-sign label and enables its minus and plus buttons by
 * the step's limits. It steps by one per click and repeats while held. The tests set its value
 * property, then read texts, bounds, enabled states and snapshot pixels. inkColumns and
 * hasTextInkAt judge drawings by comparing pixels with a reference picture or colour. The battery
 * tests cover the level-width function and the drawn bar, and the button tests cover disabled
 * drawing and toggling.
 */
#include "app/Fonts.h"
#include "app/Palette.h"
#include "support/MessagePump.h"
#include "support/fakes/SyntheticMouse.h"
#include "ui/settings/Vel2BatteryIndicator.h"
#include "ui/settings/Vel2FineGainButton.h"
#include "ui/settings/Vel2SettingsButton.h"

#include <gtest/gtest.h>

namespace
{
using FineGain = Vel2::OutputFineGain;

struct StepCase
{
    // The text is (10 - step) * 3, so step 5 shows "15" and step 10 shows "0". Steps -1 and 11
    // show no number.
    int step;
    const char* text;
    // The sign shows at every tested step except 10, whose value is 0. Minus is disabled at steps
    // 0 and -1, and plus at steps 10 and 11.
    bool minusSign, minusEnabled, plusEnabled;

    friend void PrintTo (const StepCase& c, std::ostream* out) { *out << "step " << c.step; }
};

class StepperDisplay : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (StepperDisplay, ShowsTheGainWithItsSignAndLimits)
{
    const auto& c = GetParam();
    Vel2Settings::Vel2FineGainButton stepper;
    stepper.setSize (56, 56);
    // Cast straight from the int so that the out-of-range steps -1 and 11 can be set too.
    stepper.value.set ((FineGain) c.step);

    EXPECT_EQ (stepper.getValueText(), c.text);
    EXPECT_EQ (stepper.isMinusSignShown(), c.minusSign);
    EXPECT_EQ (stepper.getMinusButton().isEnabled(), c.minusEnabled);
    EXPECT_EQ (stepper.getPlusButton().isEnabled(), c.plusEnabled);
}

// The generator adds one because GoogleTest names cannot hold the '-' of step -1, which becomes
// "Step0"; step 0 becomes "Step1".
INSTANTIATE_TEST_SUITE_P (Steps,
                          StepperDisplay,
                          ::testing::Values (StepCase{0, "30", true, false, true},
                                             StepCase{1, "27", true, true, true},
                                             StepCase{5, "15", true, true, true},
                                             StepCase{9, "3", true, true, true},
                                             StepCase{10, "0", false, true, false},
                                             StepCase{11, "", true, true, false},
                                             StepCase{-1, "", true, false, true}),
                          [] (const auto& info) { return "Step" + std::to_string (info.param.step + 1); });

TEST (Vel2FineGainButton, StartsAtZeroDecibels)
{
    Vel2Settings::Vel2FineGainButton stepper;
    // Highest shows "0" with no sign, like step 10 in the table.
    EXPECT_EQ (stepper.value.get(), FineGain::Highest);
    EXPECT_EQ (stepper.getValueText(), "0");
    EXPECT_FALSE (stepper.isMinusSignShown());
}

TEST (Vel2FineGainButton, ClicksStepByOneWithinTheLimits)
{
    Vel2Settings::Vel2FineGainButton stepper;
    stepper.setSize (56, 56);

    stepper.value.set ((FineGain) 4);
    stepper.getPlusButton().triggerClick();
    // Clicks arrive through the message loop, so pending messages are dispatched before the value
    // is read.
    MessagePump::dispatchPending();
    EXPECT_EQ (stepper.value.get(), (FineGain) 5);

    stepper.getMinusButton().triggerClick();
    stepper.getMinusButton().triggerClick();
    MessagePump::dispatchPending();
    // From 5, two minus clicks give 3.
    EXPECT_EQ (stepper.value.get(), (FineGain) 3);
}

TEST (Vel2FineGainButton, LaysOutTheSignLeftOfTheNumberAndTheButtonsInTheBottomCorners)
{
    Vel2Settings::Vel2FineGainButton stepper;
    stepper.setSize (56, 56);
    stepper.value.set ((FineGain) 0);

    // The buttons: 10 x 10 in the bottom corners of the face reduced by 3.
    EXPECT_EQ (stepper.getMinusButton().getBounds(), juce::Rectangle<int> (3, 43, 10, 10));
    EXPECT_EQ (stepper.getPlusButton().getBounds(), juce::Rectangle<int> (43, 43, 10, 10));

    // The sign's box ends where the centred number starts (the labels have no border).
    const auto* sign = stepper.getChildComponent (1);
    // The rounded-up width of "30" in the regular 20-point font sets where the centred number
    // starts. The sign's box takes half of what remains: if the text were 16 pixels wide, it would
    // be (56 - 16) / 2 = 20.
    const auto textWidth = (int) std::ceil (makeFont (FontStyle::regular, 20.0f).getStringWidthFloat ("30"));
    EXPECT_EQ (sign->getBounds(), juce::Rectangle<int> (0, 12, (56 - textWidth) / 2, 18));
}

/** The columns of the value row (y 12 to 30, inside the face's 1-pixel edge) where two pictures
    of the stepper differ, or where one differs from the bare face: the ink that the other lacks. */
juce::Range<int> inkColumns (const juce::Image& image, const juce::Image& without)
{
    // A range left at its default (0, 0) is empty, which is how callers learn that no pixel
    // differed.
    juce::Range<int> columns;
    auto found = false;

    // Scans only the value row and skips two columns at each side, clear of the face's edge.
    for (int y = 12; y < 30; ++y)
        for (int x = 2; x < image.getWidth() - 2; ++x)
        {
            const auto a = image.getPixelAt (x, y), b = without.getPixelAt (x, y);
            // The red, green and blue differences are summed, and only sums above 60 count as ink,
            // so faint differences between renders are ignored.
            const auto difference = std::abs ((int) a.getRed() - (int) b.getRed()) +
                                    std::abs ((int) a.getGreen() - (int) b.getGreen()) +
                                    std::abs ((int) a.getBlue() - (int) b.getBlue());

            if (difference > 60)
            {
                columns = found ? columns.getUnionWith ({x, x + 1}) : juce::Range<int> (x, x + 1);
                found = true;
            }
        }

    return columns;
}

class SignGlyph : public ::testing::TestWithParam<int>
{
};

// Where the glyphs land, not the boxes: the minus sign's ink ends left of the number's ink, with
// a blank column between them, at every width of the number.
TEST_P (SignGlyph, EndsBeforeTheNumberBegins)
{
    Vel2Settings::Vel2FineGainButton stepper;
    stepper.setSize (56, 56);
    // Parameters 0, 6 and 9 show 30, 12 and 3, so the sign is checked against both two-digit and
    // one-digit numbers.
    stepper.value.set ((FineGain) GetParam());
    auto* sign = stepper.getChildComponent (1);
    ASSERT_TRUE (sign->isVisible());

    // Three pictures are taken: with the sign, with it hidden, and a bare face filled with palette
    // colour 7. The first pair isolates the sign's ink, and the second the number's.
    const auto withSign = stepper.createComponentSnapshot (stepper.getLocalBounds());
    sign->setVisible (false);
    const auto numberOnly = stepper.createComponentSnapshot (stepper.getLocalBounds());
    juce::Image face (juce::Image::RGB, 56, 56, true);
    juce::Graphics (face).fillAll (getColour (7));

    const auto signInk = inkColumns (withSign, numberOnly);
    const auto numberInk = inkColumns (numberOnly, face);
    ASSERT_FALSE (signInk.isEmpty());
    ASSERT_FALSE (numberInk.isEmpty());
    // The sign's end is exclusive, so a strict less-than leaves at least one column without ink
    // between the two.
    EXPECT_LT (signInk.getEnd(), numberInk.getStart())
        << "sign " << signInk.getStart() << "-" << signInk.getEnd() << ", number " << numberInk.getStart() << "-"
        << numberInk.getEnd();
}

// (10 - param) * 3 names the value shown, so parameter 0 gives "Minus30".
INSTANTIATE_TEST_SUITE_P (Steps,
                          SignGlyph,
                          ::testing::Values (0, 6, 9),
                          [] (const auto& info) { return "Minus" + std::to_string ((10 - info.param) * 3); });

/** Presses the stepper at x and runs the pressed button's repeat on its own timers. */
int stepsWhileHeld (Vel2Settings::Vel2FineGainButton& stepper, float x, int repeats)
{
    // Returns the change in step. The press at y 30 falls on the value row, and x alone picks the
    // button.
    const auto before = (int) stepper.value.get();
    stepper.mouseDown (makeMouseEvent (stepper, {x, 30.0f}));
    // The width is halved with integer division, so for 56, x 28 counts as the left half and 29 as
    // the right.
    auto& pressed = x <= (float) (stepper.getWidth() / 2) ? stepper.getMinusButton() : stepper.getPlusButton();

    // Fires the initial-delay timer by hand when it is running, so the repeats below run without
    // real time passing.
    if (pressed.isTimerRunning (ColouredDrawableButton::initialDelayTimer))
        pressed.timerCallback (ColouredDrawableButton::initialDelayTimer);

    for (int i = 0; i < repeats; ++i)
    {
        // Each direct repeat callback is one step, and its queued messages are dispatched before
        // the next one.
        pressed.timerCallback (ColouredDrawableButton::repeatTimer);
        MessagePump::dispatchPending();
    }

    // The release may add a button's ordinary click, and the returned difference includes it.
    stepper.mouseUp (makeMouseEvent (stepper, {x, 30.0f}));
    MessagePump::dispatchPending();
    return (int) stepper.value.get() - before;
}

TEST (Vel2FineGainButton, HoldingTheLeftHalfStepsDownToTheLimit)
{
    Vel2Settings::Vel2FineGainButton stepper;
    stepper.setSize (56, 56);
    stepper.value.set ((FineGain) 3);

    // Three repeats take it to 0; more change nothing, and the release adds no step below 0.
    EXPECT_EQ (stepsWhileHeld (stepper, 28.0f, 6), -3);
    // Lowest is where six repeats from step 3 come to rest.
    EXPECT_EQ (stepper.value.get(), FineGain::Lowest);
    // The repeat timer must be stopped after the release, or it would keep stepping.
    EXPECT_FALSE (stepper.getMinusButton().isTimerRunning (ColouredDrawableButton::repeatTimer));
}

TEST (Vel2FineGainButton, HoldingTheRightHalfStepsUp)
{
    Vel2Settings::Vel2FineGainButton stepper;
    stepper.setSize (56, 56);
    stepper.value.set ((FineGain) 2);

    // Two repeats, and the ordinary click of the release.
    EXPECT_EQ (stepsWhileHeld (stepper, 29.0f, 2), 3);
}

//==============================================================================
TEST (Vel2BatteryIndicator, BarIsTwentyFourPixelsWhenFull)
{
    // The width is 24 * level / 100, so 50 gives 12.
    EXPECT_EQ (Vel2Settings::Vel2BatteryIndicator::getLevelWidth (100), 24.0f);
    EXPECT_EQ (Vel2Settings::Vel2BatteryIndicator::getLevelWidth (50), 12.0f);
    EXPECT_EQ (Vel2Settings::Vel2BatteryIndicator::getLevelWidth (0), 0.0f);
}

TEST (Vel2BatteryIndicator, DrawsTheLevelBarOnlyAsFarAsTheCharge)
{
    const juce::Colour levelGreen (0xff65c979);
    Vel2Settings::Vel2BatteryIndicator indicator;
    indicator.setSize (200, 41);
    const auto barY = 10 + 3 + 7; // y0 = (41 - 21) / 2, the bar 3 below, probed in its middle

    // At 100, green reaches columns 9 and 30, one and twenty-two pixels right of x 8, near both
    // ends of the bar.
    indicator.battery.set (100);
    auto image = indicator.createComponentSnapshot (indicator.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (8 + 1, barY), levelGreen);
    EXPECT_EQ (image.getPixelAt (8 + 22, barY), levelGreen);

    indicator.battery.set (0);
    image = indicator.createComponentSnapshot (indicator.getLocalBounds());
    // At 0 the bar has no width, so even its first column is not green.
    EXPECT_NE (image.getPixelAt (8 + 1, barY), levelGreen);
}

TEST (Vel2BatteryIndicator, AChargeAboveAHundredDrawsAFullBarInsideTheOutline)
{
    // Values above 100 clamp to the full 24 pixels. battery is a juce::uint8, so 255 is its
    // largest value.
    EXPECT_EQ (Vel2Settings::Vel2BatteryIndicator::getLevelWidth (101), 24.0f);
    EXPECT_EQ (Vel2Settings::Vel2BatteryIndicator::getLevelWidth (255), 24.0f);

    Vel2Settings::Vel2BatteryIndicator indicator;
    indicator.setSize (200, 41);
    indicator.battery.set (100);
    // A full-charge picture serves as the reference that every over-range value must match pixel
    // for pixel.
    const auto full = indicator.createComponentSnapshot ({0, 0, 48, 41});

    for (const juce::uint8 above : {101, 180, 255})
    {
        indicator.battery.set (above);
        const auto drawn = indicator.createComponentSnapshot ({0, 0, 48, 41}); // the battery, left of the text

        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 48; ++x)
                ASSERT_EQ (drawn.getPixelAt (x, y), full.getPixelAt (x, y)) << (int) above << " at " << x << ", " << y;
    }
}

//==============================================================================
/** Whether the darkest pixel of the area is the text colour at about this alpha over white. */
bool hasTextInkAt (const juce::Image& image, juce::Rectangle<int> area, float alpha)
{
    // The text colour is blended over white at the given alpha. Only the red channel of the
    // darkest pixel is compared, and it must be within 12 of the expected red.
    const auto expected = juce::Colours::white.interpolatedWith (getColour (0), alpha);
    auto darkest = 255;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            darkest = juce::jmin (darkest, (int) image.getPixelAt (x, y).getRed());

    return std::abs (darkest - (int) expected.getRed()) <= 12;
}

TEST (Vel2SettingsButton, DrawsItsValueAtHalfAlphaWhenDisabled)
{
    juce::Component parent;
    Vel2Settings::Vel2SettingsButton button;
    parent.setSize (56, 56);
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 56, 56);
    // With every colour set to white, the darkest pixel in the text area is expected to be the
    // text's ink.
    button.setColours (juce::Colours::white, juce::Colours::white, juce::Colours::white, juce::Colours::white);
    // Four wide letters make the text reach across the probed area.
    button.setButtonText ("MMMM");
    const juce::Rectangle<int> textArea (0, Vel2Settings::Vel2SettingsButton::textTop, 56, 12);

    auto image = button.createComponentSnapshot (button.getLocalBounds());
    EXPECT_TRUE (hasTextInkAt (image, textArea, 1.0f));

    // The parent is disabled, not the button. JUCE treats a child of a disabled component as
    // disabled, and the button draws its text at half alpha accordingly.
    parent.setEnabled (false);
    image = button.createComponentSnapshot (button.getLocalBounds());
    EXPECT_TRUE (hasTextInkAt (image, textArea, 0.5f));
}

TEST (Vel2SettingsButton, AClickFlipsItsToggleAndTellsTheListener)
{
    Vel2Settings::Vel2SettingsButton button;
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // The click arrives through the message loop, so the handler runs during dispatchPending. The
    // toggle is expected to flip as well.
    button.triggerClick();
    MessagePump::dispatchPending();

    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (button.getToggleState());
}
} // namespace
