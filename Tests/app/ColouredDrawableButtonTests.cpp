#include "support/CaseName.h"
#include "support/JucePrinters.h"
#include "support/MessagePump.h"
#include "support/fakes/SyntheticMouse.h"
#include "support/fixtures/InkIcon.h"
#include "ui/widgets/ColouredDrawableButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
const juce::Colour background (0xff102030), plate (0xff405060), face (0xff70a0d0), faceOn (0xffd07040);

/** Whether two colours differ by at most `tolerance` in every channel (blending rounds). */
bool isNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs (actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

struct PaintCase
{
    const char* name;
    juce::Colour faceColour;
    bool toggled;
    bool down;
    bool enabled;
    juce::Colour expectedCentre;

    friend void PrintTo (const PaintCase& c, std::ostream* out) { *out << c.name; }
};

class ButtonPainting : public ::testing::TestWithParam<PaintCase>
{
};

TEST_P (ButtonPainting, DrawsPlateAndFaceForTheState)
{
    const auto& c = GetParam();
    juce::Component parent;
    ColouredDrawableButton button;
    parent.addAndMakeVisible (button);
    parent.setBounds (0, 0, 50, 40);
    button.setBounds (0, 0, 50, 40);
    button.setColours (c.faceColour, faceOn, plate, background);
    button.setToggleState (c.toggled, juce::dontSendNotification);
    button.setState (c.down ? juce::Button::buttonDown : juce::Button::buttonNormal);
    parent.setEnabled (c.enabled);

    const auto image = button.createComponentSnapshot (button.getLocalBounds());

    EXPECT_TRUE (isNear (image.getPixelAt (25, 20), c.expectedCentre))
        << image.getPixelAt (25, 20).toDisplayString (true);
    // The plate shows in the one-pixel ring around the face; the corner outside the rounding is background.
    EXPECT_TRUE (isNear (image.getPixelAt (0, 20), c.enabled ? plate : background.interpolatedWith (plate, 0.5f)));
    EXPECT_TRUE (isNear (image.getPixelAt (0, 0), background)) << image.getPixelAt (0, 0).toDisplayString (true);
}

const auto halfOver = [] (juce::Colour under, juce::Colour over) { return under.interpolatedWith (over, 0.5f); };

INSTANTIATE_TEST_SUITE_P (
    Table,
    ButtonPainting,
    ::testing::Values (
        PaintCase{"Face", face, false, false, true, face},
        PaintCase{"FaceOn", face, true, false, true, faceOn},
        PaintCase{"Pressed", face, false, true, true, face.darker (0.4f)},
        PaintCase{"PressedOn", face, true, true, true, faceOn.darker (0.4f)},
        PaintCase{"NoFaceEvenWhenOn", face.withAlpha ((juce::uint8) 0), true, false, true, plate},
        PaintCase{"DisabledAtHalfAlpha", face, false, false, false, halfOver (halfOver (background, plate), face)},
        PaintCase{"DisabledHalvesAnyAlpha",
                  face.withAlpha ((juce::uint8) 0x20),
                  false,
                  false,
                  false,
                  halfOver (halfOver (background, plate), face)}),
    CaseName());

TEST (ColouredDrawableButton, DrawsNothingOfItsOwnWhenNew)
{
    ColouredDrawableButton button;
    button.setBounds (0, 0, 30, 30);

    EXPECT_TRUE (button.isOpaque());
    EXPECT_TRUE (button.faceColour.isTransparent() && button.faceOnColour.isTransparent());
    EXPECT_TRUE (button.plateColour.isTransparent() && button.backgroundColour.isTransparent());

    juce::Image image (juce::Image::ARGB, 30, 30, true);
    juce::Graphics g (image);
    button.paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (15, 15).getARGB(), 0u);
}

// The icon is inset by round(larger side x imageScale), halves away from zero: 52 x 0.125 = 6.5 gives 7.
// (The framework caps the inset at 30 % of each side: 11 of 36.)
TEST (ColouredDrawableButton, InsetsItsImageByTheScaleOfItsLargerSide)
{
    ColouredDrawableButton button;
    button.setImages (makeInkIcon().get());
    button.setBounds (0, 0, 52, 36);

    EXPECT_EQ (button.getEdgeIndent(), 7);
    EXPECT_EQ (button.getCurrentImage()->getBoundsInParent(), juce::Rectangle<int> (15, 7, 22, 22));

    button.imageScale.set (0.25f);

    EXPECT_EQ (button.getEdgeIndent(), 13);
    EXPECT_EQ (button.getCurrentImage()->getBoundsInParent(), juce::Rectangle<int> (19, 11, 14, 14));
}

/**
    Runs the button's two repeat timers on a clock of the test's own: each step fires whichever
    timer is due next, and a timer that the callback started or restarted counts from that moment.
*/
class RepeatTimers
{
public:
    explicit RepeatTimers (ColouredDrawableButton& b) : button (b) { noteStarts (0); }

    /** Fires every timer due up to `end`; returns the moments at which the button clicked. */
    std::vector<int> runUntil (int end)
    {
        std::vector<int> clicks;

        for (;;)
        {
            auto next =
                std::min_element (due.begin(), due.end(), [] (auto& a, auto& b) { return a.second < b.second; });

            if (next == due.end() || next->second > end)
                return clicks;

            const auto [id, now] = *next;
            const auto countBefore = button.repeatCount;
            const auto before = getIntervals();
            button.timerCallback (id);

            if (button.repeatCount != countBefore)
                clicks.push_back (now);

            due.erase (id);
            const auto after = getIntervals();

            for (const auto& [timer, interval] : after)
            {
                const auto wasRunning = before.count (timer) != 0;
                if (timer == id && wasRunning && before.at (timer) == interval)
                    due[timer] = now + interval; // a periodic timer goes on
                else if (!wasRunning || before.at (timer) != interval)
                    due[timer] = now + interval; // started or restarted here
            }
        }
    }

private:
    std::map<int, int> getIntervals() const
    {
        std::map<int, int> running;

        for (auto id : {ColouredDrawableButton::initialDelayTimer, ColouredDrawableButton::repeatTimer})
            if (button.isTimerRunning (id))
                running[id] = button.getTimerInterval (id);

        return running;
    }

    void noteStarts (int now)
    {
        for (const auto& [timer, interval] : getIntervals())
            due[timer] = now + interval;
    }

    ColouredDrawableButton& button;
    std::map<int, int> due;
};

struct ClickCounter : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

TEST (ColouredDrawableButton, HeldWithRepeatClicksAt440Then140ThenEvery60)
{
    ColouredDrawableButton button;
    ClickCounter counter;
    button.addListener (&counter);
    button.setVisible (true);
    button.setBounds (0, 0, 20, 20);
    button.autoRepeat.set (true);

    button.mouseDown (makeMouseEvent (button, {10.0f, 10.0f}));
    RepeatTimers timers (button);
    const auto clicks = timers.runUntil (2000);
    button.mouseUp (makeMouseEvent (button, {10.0f, 10.0f}));

    EXPECT_EQ (clicks, (std::vector<int>{440, 580, 720, 860, 1000, 1140, 1280, 1420, 1560, 1700, 1840, 1900, 1960}));
    EXPECT_FALSE (button.isTimerRunning (ColouredDrawableButton::initialDelayTimer));
    EXPECT_FALSE (button.isTimerRunning (ColouredDrawableButton::repeatTimer));

    // Each repeat reaches the listeners once, as a click; the release adds the ordinary one.
    MessagePump::dispatchPending();
    EXPECT_EQ (counter.clicks, (int) clicks.size() + 1);
    button.removeListener (&counter);
}

TEST (ColouredDrawableButton, ANewPressStartsTheRepeatAgain)
{
    ColouredDrawableButton button;
    button.setVisible (true);
    button.autoRepeat.set (true);

    button.mouseDown (makeMouseEvent (button, {}));
    RepeatTimers (button).runUntil (1900);
    button.mouseUp (makeMouseEvent (button, {}));
    button.mouseDown (makeMouseEvent (button, {}));

    EXPECT_EQ (button.repeatCount, 0);
    EXPECT_TRUE (button.isTimerRunning (ColouredDrawableButton::initialDelayTimer));
    EXPECT_EQ (button.getTimerInterval (ColouredDrawableButton::initialDelayTimer), 300);
    EXPECT_FALSE (button.isTimerRunning (ColouredDrawableButton::repeatTimer));
    EXPECT_EQ (RepeatTimers (button).runUntil (600), (std::vector<int>{440, 580}));
    button.mouseUp (makeMouseEvent (button, {}));
    MessagePump::dispatchPending();
}

TEST (ColouredDrawableButton, WithoutRepeatAPressStartsNoTimer)
{
    ColouredDrawableButton button;
    button.setVisible (true);

    button.mouseDown (makeMouseEvent (button, {}));

    EXPECT_FALSE (button.isTimerRunning (ColouredDrawableButton::initialDelayTimer));
    EXPECT_FALSE (button.isTimerRunning (ColouredDrawableButton::repeatTimer));
    button.mouseUp (makeMouseEvent (button, {}));
    MessagePump::dispatchPending();
}

// The one run on the real timers, whose schedule the test above checks on driven ones. The
// framework's timer thread counts a new timer's first interval from its own last round, up to
// 100 ms before the timer started (longer on a busy machine), so each of the two timers may fire
// that much early: the second repeat comes after the initial delay, not always after 580 ms.
TEST (ColouredDrawableButton, RepeatsOnTheRealTimers)
{
    ColouredDrawableButton button;
    ClickCounter counter;
    button.addListener (&counter);
    button.setVisible (true);
    button.autoRepeat.set (true);

    const auto start = juce::Time::getMillisecondCounter();
    button.mouseDown (makeMouseEvent (button, {}));

    ASSERT_TRUE (MessagePump::runUntil ([&] { return counter.clicks >= 2; }, 10000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, (juce::uint32) ColouredDrawableButton::initialDelayMs);
    button.mouseUp (makeMouseEvent (button, {}));
    button.removeListener (&counter);
}
} // namespace
