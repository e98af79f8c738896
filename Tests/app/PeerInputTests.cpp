// Input handed to the windows' peers, as the simulated program's sessions give it: presses reach
// the front-most window and only what shows there, as JUCE's own event handling decides; keys
// arrive with the codes, modifiers and characters that the X server's lookup gives.
#include "simulated/PeerInput.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
// Only checks that DISPLAY is set and not empty; it does not try to connect to a server.
bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** A top-level window at the given screen bounds that records the mouse and the keys it gets. */
class RecordingWindow : public juce::Component
{
public:
    // addToDesktop with no style flags gives the component its own peer, which is where PeerInput
    // delivers events; setVisible then shows it so that it can take presses.
    explicit RecordingWindow (juce::Rectangle<int> bounds)
    {
        setBounds (bounds);
        addToDesktop (0);
        setVisible (true);
    }

    // Records one entry per press, in order, so a test can see how JUCE counted a burst of clicks;
    // only the latest press's modifiers are kept.
    void mouseDown (const juce::MouseEvent& event) override
    {
        clickCounts.push_back (event.getNumberOfClicks());
        pressModifiers = event.mods;
    }

    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }

    // Returning true consumes the key, so it stops at this window.
    bool keyPressed (const juce::KeyPress& key) override
    {
        keys.push_back (key);
        return true;
    }

    // Logs every down and up in order; returning false leaves the state change unconsumed.
    bool keyStateChanged (bool isKeyDown) override
    {
        keyStates.push_back (isKeyDown);
        return false;
    }

    std::vector<int> clickCounts;
    juce::ModifierKeys pressModifiers;
    int doubleClicks = 0;
    std::vector<juce::KeyPress> keys;
    std::vector<bool> keyStates;
};

// PeerInput takes screen coordinates, so the centre comes from the screen bounds and not from the
// local ones.
juce::Point<int> centreOf (const juce::Component& component)
{
    return component.getScreenBounds().getCentre();
}

class PeerInputTest : public ::testing::Test
{
protected:
    // Skipping here covers every TEST_F; the input member is already built by this point, even
    // when the test is then skipped.
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display";
    }

    PeerInput input;
};
} // namespace

TEST_F (PeerInputTest, TwoClicksInOneCallAreADoubleClickAndSeparateCallsNeverAre)
{
    RecordingWindow window ({100, 100, 200, 100});

    // Two clicks in one call give the counts 1 then 2 and one mouseDoubleClick; each of the two
    // later single calls starts again at 1, so the log is {1, 2, 1, 1}.
    input.click (centreOf (window), 2);
    input.click (centreOf (window));
    input.click (centreOf (window));

    EXPECT_EQ (window.clickCounts, (std::vector<int>{1, 2, 1, 1}));
    EXPECT_EQ (window.doubleClicks, 1);
}

TEST_F (PeerInputTest, ARightClickWithShiftArrivesAsBothAndLeavesNothingHeld)
{
    RecordingWindow window ({100, 100, 200, 100});

    // The right button is what makes isPopupMenu true; shift comes along as a modifier of the same
    // press.
    input.click (centreOf (window), 1, PeerInput::Button::right, juce::ModifierKeys::shiftModifier);

    ASSERT_EQ (window.clickCounts.size(), 1u);
    EXPECT_TRUE (window.pressModifiers.isPopupMenu());
    EXPECT_TRUE (window.pressModifiers.isShiftDown());
    // After the call both the shift key and the button must be released again.
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyModifierKeyDown());
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

TEST_F (PeerInputTest, PressesGoToTheFrontMostWindowAndThroughWhatTakesNoClicks)
{
    // back covers screen x 100..300 and y 100..200; front covers x 250..450 and y 150..250, so the
    // two overlap in x 250..300 and y 150..200.
    RecordingWindow back ({100, 100, 200, 100});
    RecordingWindow front ({250, 150, 200, 100});
    front.toFront (false);
    juce::Label label ({}, "Stage left"); // passes clicks to the window under it
    label.setInterceptsMouseClicks (false, false);
    label.setBounds (0, 0, 100, 30);
    back.addAndMakeVisible (label);
    juce::Component target, cover; // the cover over the target's right half
    target.setBounds (100, 0, 100, 50);
    cover.setBounds (150, 0, 50, 50);
    back.addAndMakeVisible (target);
    back.addAndMakeVisible (cover);
    // In screen terms the label covers x 100..200 and y 100..130, target covers x 200..300 and y
    // 100..150, and cover covers x 250..300 and y 100..150. So (280,180) lies in both windows,
    // (150,115) lies on the label, and (50,50) lies in neither window.
    const juce::Point<int> overlap (280, 180), labelCentre (150, 115), nowhere (50, 50);
    const juce::Point<int> targetOnly (220, 120), coverOnly (270, 120);

    // The overlap goes to front because toFront raised it above back.
    EXPECT_EQ (PeerInput::findComponentAt (overlap), &front);
    // The label takes no clicks, so the point resolves to the window under it.
    EXPECT_EQ (PeerInput::findComponentAt (labelCentre), &back);
    EXPECT_EQ (PeerInput::findComponentAt (nowhere), nullptr);
    EXPECT_TRUE (PeerInput::reaches (label, labelCentre));
    EXPECT_FALSE (PeerInput::reaches (back, overlap));
    EXPECT_TRUE (PeerInput::reaches (target, targetOnly));
    // (270,120) lies in both target and cover, and cover was added later, so it sits above target
    // and blocks it; (220,120) lies left of cover.
    EXPECT_FALSE (PeerInput::reaches (target, coverOnly));
    EXPECT_FALSE (PeerInput::reaches (label, targetOnly)); // outside the label

    // One press lands in each window: the overlap goes to front, and the label's centre goes
    // through the label to back.
    input.click (overlap);
    input.click (labelCentre);

    EXPECT_EQ (front.clickCounts.size(), 1u);
    EXPECT_EQ (back.clickCounts.size(), 1u);
}

namespace
{
// enabled is applied to the button, and clicks is how many times its onClick must run after a
// single press.
struct ButtonCase : NamedCase
{
    bool enabled;
    int clicks;
};

class ButtonClick : public ::testing::TestWithParam<ButtonCase>
{
};
} // namespace

TEST_P (ButtonClick, PressesAButtonOnlyWhenItIsEnabled)
{
    // This is a TEST_P without PeerInputTest, so it checks for a display itself, before any window
    // or PeerInput is made.
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    RecordingWindow window ({100, 100, 200, 100});
    juce::TextButton button ("Play");
    button.setBounds (20, 20, 80, 30);
    button.setEnabled (GetParam().enabled);
    window.addAndMakeVisible (button);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    PeerInput input;

    // The window is at (100,100) and the button at (20,20,80,30) inside it, so the press lands at
    // screen (160,135).
    input.click (centreOf (button));

    EXPECT_EQ (clicks, GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ButtonClick,
                          ::testing::Values (ButtonCase{{"enabled"}, true, 1}, ButtonCase{{"disabled"}, false, 0}),
                          CaseName());

TEST_F (PeerInputTest, ADragMovesASliderAndKeepsTheWindowThatTookThePressBeyondItsEdge)
{
    // The slider fills the window, so on screen it spans x 100..400 with its centre at x 250 and
    // its range 0..100.
    RecordingWindow window ({100, 100, 300, 100});
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 100.0);
    slider.setBounds (0, 0, 300, 100);
    window.addAndMakeVisible (slider);
    const auto area = slider.getScreenBounds();

    // The drag ends at x 100 + 300/4 = 175, a quarter of the way along, so the value should end
    // near 25; the tolerance of 5 allows for the slider's own mapping from position to value.
    input.drag (area.getCentre(), area.getCentre().withX (area.getX() + area.getWidth() / 4));
    const auto afterShortDrag = slider.getValue();
    // The drag ends 200 px past the window's right edge; the value reaching exactly 100 shows that
    // the window keeps getting the drag after it leaves, and that the slider clamps the value at
    // its maximum.
    input.drag (area.getCentre(), {area.getRight() + 200, area.getCentreY()}); // past the window's edge

    EXPECT_NEAR (afterShortDrag, 25.0, 5.0);
    EXPECT_DOUBLE_EQ (slider.getValue(), 100.0);
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}

TEST_F (PeerInputTest, TheWheelTurnsASliderEachNotchItsWay)
{
    RecordingWindow window ({100, 100, 300, 100});
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 100.0);
    slider.setValue (50.0);
    slider.setBounds (0, 0, 300, 100);
    window.addAndMakeVisible (slider);

    // Starting from 50, two notches one way must raise the value, and the four the other way must
    // then bring it below 50 (a net of two notches down).
    input.turnWheel (centreOf (slider), 2);
    const auto up = slider.getValue();
    input.turnWheel (centreOf (slider), -4);

    EXPECT_GT (up, 50.0);
    EXPECT_LT (slider.getValue(), 50.0);
}

namespace
{
struct KeyCase : NamedCase
{
    // The name given to pressKey, such as "ctrl+a" or "shift+Tab".
    const char* keyName;
    int code;
    // Expected getRawFlags() of the arriving key, 0 when no modifier is held.
    int modifiers;
    // Expected getTextCharacter(), 0 for keys that give no character.
    juce::juce_wchar text;
};

class KeyName : public ::testing::TestWithParam<KeyCase>
{
};
} // namespace

TEST_P (KeyName, ArrivesWithItsCodeModifiersAndCharacterBetweenKeyDownAndUp)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto& c = GetParam();
    RecordingWindow window ({100, 100, 200, 100});
    PeerInput input;

    // pressKey reports whether it accepted the name; everything after it relies on exactly one key
    // having been sent.
    ASSERT_TRUE (input.pressKey (c.keyName));

    ASSERT_EQ (window.keys.size(), 1u);
    EXPECT_EQ (window.keys[0].getKeyCode(), c.code);
    EXPECT_EQ (window.keys[0].getModifiers().getRawFlags(), c.modifiers);
    EXPECT_EQ (window.keys[0].getTextCharacter(), c.text);
    // One down and then one up, with the keyPressed arriving between them.
    EXPECT_EQ (window.keyStates, (std::vector<bool>{true, false}));
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyModifierKeyDown());
}

// "A" arrives with shift held although the name has no shift prefix. "ctrl+a" arrives as 'a' with
// ctrl and no text character. In "shift++" the second '+' is the key itself.
INSTANTIATE_TEST_SUITE_P (
    Table,
    KeyName,
    ::testing::Values (KeyCase{{"space"}, "space", juce::KeyPress::spaceKey, 0, ' '},
                       KeyCase{{"returnKey"}, "Return", juce::KeyPress::returnKey, 0, '\r'},
                       KeyCase{{"escape"}, "Escape", juce::KeyPress::escapeKey, 0, 0x1b},
                       KeyCase{{"arrow"}, "Left", juce::KeyPress::leftKey, 0, 0},
                       KeyCase{{"function"}, "F5", juce::KeyPress::F5Key, 0, 0},
                       KeyCase{{"letter"}, "a", 'a', 0, 'a'},
                       KeyCase{{"capital"}, "A", 'A', juce::ModifierKeys::shiftModifier, 'A'},
                       KeyCase{{"ctrlLetter"}, "ctrl+a", 'a', juce::ModifierKeys::ctrlModifier, 0},
                       KeyCase{
                           {"shiftTab"}, "shift+Tab", juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, '\t'},
                       KeyCase{{"plusWithShift"}, "shift++", '+', juce::ModifierKeys::shiftModifier, '+'}),
    CaseName());

TEST_F (PeerInputTest, UnknownKeysAndUnprintableTextSendNothing)
{
    RecordingWindow window ({100, 100, 200, 100});

    // Each name is refused: an empty name, an unknown key, an unknown modifier, a modifier with no
    // key after it, and two characters.
    for (const auto* name : {"", "Banana", "hyper+a", "ctrl+", "ab"})
        EXPECT_FALSE (input.pressKey (name)) << name;

    // The newline makes typeText refuse the whole text, and the empty key log shows that not even
    // "one" was sent before the refusal.
    EXPECT_FALSE (input.typeText ("one\ntwo"));
    EXPECT_TRUE (window.keys.empty());
}

TEST_F (PeerInputTest, TypedTextArrivesCharacterByCharacter)
{
    RecordingWindow window ({100, 100, 200, 100});

    // Each character arrives as its own keyPressed, so joining their text characters must rebuild
    // the string.
    ASSERT_TRUE (input.typeText ("Hi 2!"));

    juce::String typed;

    for (const auto& key : window.keys)
        typed += juce::String::charToString (key.getTextCharacter());

    EXPECT_EQ (typed, "Hi 2!");
    EXPECT_TRUE (window.keys[0].getModifiers().isShiftDown()); // the capital
    EXPECT_FALSE (window.keys[1].getModifiers().isShiftDown());
}
