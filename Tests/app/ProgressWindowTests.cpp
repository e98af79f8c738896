/*
 * Tests the progress window and its style. Equality of ProgressLookAndFeel must cover every
 * visible field and ignore the two action callbacks. Setting a style on the window shows only the
 * parts the style has and wires up its actions, and setting an equal style changes nothing. The
 * bar fills from the progress value on its own timer. MessagePump runs the message loop wherever a
 * result arrives asynchronously.
 */
#include "support/CaseName.h"
#include "support/JucePrinters.h"
#include "support/MessagePump.h"
#include "support/fakes/SyntheticMouse.h"
#include "ui/main/ProgressWindow.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Sets every field except the corner radius and the two actions, so that a case clearing one of
// them to {} really changes the style.
ProgressLookAndFeel makeFullStyle()
{
    ProgressLookAndFeel style;
    style.title = "Title";
    style.titleFont = juce::Font (16.0f, juce::Font::bold);
    style.titleColour = juce::Colour (0xff111111);
    style.message = "Message";
    style.messageFont = juce::Font (14.0f);
    style.messageColour = juce::Colour (0xff222222);
    style.barBackgroundColour = juce::Colour (0xffffffff);
    style.barForegroundColour = juce::Colour (0xff65c979);
    style.backgroundColour = juce::Colour (0xff333333);
    style.showButton = true;
    style.buttonText = "Button";
    style.buttonTextColour = juce::Colour (0xffffffff);
    style.buttonColour = juce::Colour (0xffc82a1d);
    return style;
}

// name labels the case; change edits one field of a copy of the full style; stillEqual says
// whether the copy must still compare equal.
struct FieldCase
{
    const char* name;
    std::function<void (ProgressLookAndFeel&)> change;
    bool stillEqual;

    // Without this, gtest would try to print the std::function member; this prints only the name.
    friend void PrintTo (const FieldCase& c, std::ostream* out) { *out << c.name; }
};

class ProgressStyleEquality : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P (ProgressStyleEquality, ComparesEverythingButTheActions)
{
    const auto original = makeFullStyle();
    auto changed = original;
    GetParam().change (changed);

    // Both operators are checked, so that == and != cannot disagree.
    EXPECT_EQ (changed == original, GetParam().stillEqual);
    EXPECT_EQ (changed != original, !GetParam().stillEqual);
}

// Each change is kept small: "Message" gains a trailing space, and the title colour differs by one
// in its lowest byte. Only the two action cases may leave the styles equal.
INSTANTIATE_TEST_SUITE_P (
    Fields,
    ProgressStyleEquality,
    ::testing::Values (
        FieldCase{"Title", [] (auto& s) { s.title = "title"; }, false},
        FieldCase{"TitleFont", [] (auto& s) { s.titleFont = juce::Font (17.0f, juce::Font::bold); }, false},
        FieldCase{"TitleColour", [] (auto& s) { s.titleColour = juce::Colour (0xff111112); }, false},
        FieldCase{"Message", [] (auto& s) { s.message = "Message "; }, false},
        FieldCase{"MessageFont", [] (auto& s) { s.messageFont = juce::Font (14.0f, juce::Font::italic); }, false},
        FieldCase{"MessageColour", [] (auto& s) { s.messageColour = {}; }, false},
        FieldCase{"BarBackground", [] (auto& s) { s.barBackgroundColour = {}; }, false},
        FieldCase{"BarForeground", [] (auto& s) { s.barForegroundColour = {}; }, false},
        FieldCase{"Background", [] (auto& s) { s.backgroundColour = {}; }, false},
        FieldCase{"CornerRadius", [] (auto& s) { s.cornerRadius = 4.0f; }, false},
        FieldCase{"ShowButton", [] (auto& s) { s.showButton = false; }, false},
        FieldCase{"ButtonText", [] (auto& s) { s.buttonText = "BUTTON"; }, false},
        FieldCase{"ButtonTextColour", [] (auto& s) { s.buttonTextColour = {}; }, false},
        FieldCase{"ButtonColour", [] (auto& s) { s.buttonColour = {}; }, false},
        FieldCase{"ButtonAction", [] (auto& s) { s.onButtonClick = [] {}; }, true},
        FieldCase{"ClickAction", [] (auto& s) { s.onClick = [] {}; }, true}),
    CaseName());

class ProgressWindowTest : public ::testing::Test
{
protected:
    // The content lives inside the window, so it is valid for as long as the fixture's window is.
    ProgressComponent& content() { return window.getContent(); }

    ProgressWindow window;
};

// Before any style is set, the window is on the desktop but hidden, and all four parts of the
// content are hidden; 257 and 26 are checked as exact values.
TEST_F (ProgressWindowTest, IsMadeOnTheDesktopButHiddenWithItsContentAt400By126)
{
    EXPECT_TRUE (window.isOnDesktop());
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.getDesktopWindowStyleFlags(), 257);
    EXPECT_EQ (window.getTitleBarHeight(), 26);
    EXPECT_EQ (content().getLocalBounds(), juce::Rectangle<int> (400, 126));
    EXPECT_EQ (window.getContentComponent(), &content());
    EXPECT_FALSE (content().getTitleLabel().isVisible() || content().getMessageLabel().isVisible());
    EXPECT_FALSE (content().getBar().isVisible() || content().getButton().isVisible());
}

// Setting the style shows the labels and the button and applies the style's colours; clearing the
// texts and showButton then hides those parts again.
TEST_F (ProgressWindowTest, ShowsOnlyTheTextsAndButtonTheStyleHas)
{
    auto style = makeFullStyle();
    window.style.set (style);
    EXPECT_TRUE (content().getTitleLabel().isVisible() && content().getMessageLabel().isVisible());
    EXPECT_TRUE (content().getButton().isVisible());
    EXPECT_EQ (content().getButton().getButtonText(), "Button");
    EXPECT_EQ (content().getMessageLabel().findColour (juce::Label::textColourId), juce::Colour (0xff222222));
    EXPECT_EQ (content().getBar().findColour (juce::ProgressBar::foregroundColourId), juce::Colour (0xff65c979));

    style.title = {};
    style.message = {};
    style.showButton = false;
    window.style.set (style);

    EXPECT_FALSE (content().getTitleLabel().isVisible());
    EXPECT_FALSE (content().getMessageLabel().isVisible());
    EXPECT_FALSE (content().getButton().isVisible());
}

TEST_F (ProgressWindowTest, AStyleThatDiffersOnlyInItsActionsChangesNothing)
{
    int first = 0, second = 0;
    auto style = makeFullStyle();
    style.onButtonClick = [&] { ++first; };
    window.style.set (style);

    style.onButtonClick = [&] { ++second; };
    // This style equals the last one because actions are ignored, so the window keeps the first
    // action and the click below reaches only first.
    window.style.set (style);
    content().getButton().triggerClick();
    // triggerClick delivers the click through the message loop, so nothing would have run without
    // this.
    MessagePump::dispatchPending();

    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 0);
}

TEST_F (ProgressWindowTest, AReleaseOnTheContentRunsItsClickAction)
{
    int clicks = 0;
    auto style = makeFullStyle();
    style.onClick = [&] { ++clicks; };
    window.style.set (style);

    // The release is sent straight to the content, with no window shown and no press before it.
    content().mouseUp (makeMouseEvent (content(), {5.0f, 5.0f}));

    EXPECT_EQ (clicks, 1);
}

// The system's close (the window has no close button of its own) is the button's action, and
// nothing while no button shows.
TEST_F (ProgressWindowTest, TheSystemsCloseActsAsTheButtonWhenOneShows)
{
    int presses = 0;
    auto style = makeFullStyle();
    style.onButtonClick = [&] { ++presses; };
    window.style.set (style);
    window.addToDesktop();
    window.setVisible (true);

    // The button's action runs, and the window stays on the desktop.
    window.closeButtonPressed();
    EXPECT_EQ (presses, 1);
    EXPECT_TRUE (window.isOnDesktop());

    style.showButton = false;
    window.style.set (style);
    // With no button showing, the close does nothing at all, and the window is still on the
    // desktop.
    window.closeButtonPressed();
    EXPECT_EQ (presses, 1);
    EXPECT_TRUE (window.isOnDesktop());
}

/** Where the bar's fill ends: the last column of the bar's middle row in its foreground colour. */
int filledTo (juce::ProgressBar& bar)
{
    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);
    int last = -1;

    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, image.getHeight() / 2) == foreground)
            last = x;

    return last;
}

TEST_F (ProgressWindowTest, TheBarFollowsTheProgressAndShowsWhileAsked)
{
    window.style.set (makeFullStyle());
    auto& bar = content().getBar();
    // The bar is drawn with JUCE's default look-and-feel, whose pixels filledTo reads; the reset
    // to nullptr at the end keeps the bar from pointing to it after the test.
    bar.setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());

    window.progress.set (0.25);
    window.showBar.set (true);
    EXPECT_TRUE (bar.isVisible());

    // The bar takes the value on its own timer, and moves towards a larger one gradually.
    EXPECT_TRUE (MessagePump::runUntil ([&] { return filledTo (bar) > 0; }));
    // After 400 ms at 0.25, the fill must still be short of half the bar's width.
    MessagePump::runFor (400);
    EXPECT_LT (filledTo (bar), bar.getWidth() / 2);

    window.progress.set (1.0);
    // At 1.0, the fill must come to within 8 px of the bar's right end.
    EXPECT_TRUE (MessagePump::runUntil ([&] { return filledTo (bar) > bar.getWidth() - 8; }));

    window.showBar.set (false);
    EXPECT_FALSE (bar.isVisible());
    bar.setLookAndFeel (nullptr);
}
} // namespace
