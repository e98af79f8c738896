/*
 * Tests the choice of dark or light from the stored setting and the desktop, and applyAppearance,
 * which sets darkAppearance and reapplies the palette to the window's look-and-feel.
 * applyAppearance also sends lookAndFeelChanged to every window on the desktop and its children,
 * but only when the choice flips. FakeThemeProbe stands in for the desktop's dark setting.
 */
#include "app/Appearance.h"
#include "app/Palette.h"
#include "app/ZelkCorvaneLookAndFeel.h"
#include "support/AppearanceGuard.h"
#include "support/CaseName.h"
#include "support/fakes/FakeThemeProbe.h"

#include <gtest/gtest.h>

#include <string>

using Appearance = ApplicationSettings::AppearanceType;

namespace
{
// One row: the stored setting, whether the desktop is dark, and the expected choice.
struct DecisionCase
{
    const char* name;
    Appearance setting;
    bool systemDark;
    bool dark;
};

class AppearanceDecision : public ::testing::TestWithParam<DecisionCase>
{
};

/** A window on the desktop that counts the look-and-feel changes it is sent, with a child that counts its own. */
struct CountingWindow : public juce::Component
{
    // Counts its own changes, to show that the notice reaches components nested inside a window.
    struct Child : public juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        int changes = 0;
    };

    CountingWindow()
    {
        addAndMakeVisible (child);
        setSize (100, 100);
        // Put on the desktop so that applyAppearance reaches it. otherWindow gets no look-and-feel
        // of its own and is still notified.
        addToDesktop (0);
    }

    void lookAndFeelChanged() override { ++changes; }

    int changes = 0;
    Child child;
};
} // namespace

TEST_P (AppearanceDecision, FollowsTheSettingAndInAutoTheDesktop)
{
    EXPECT_EQ (isDarkAppearance (GetParam().setting, GetParam().systemDark), GetParam().dark);
}

// Stored values outside the enum, 7 and -1, give light even on a dark desktop.
INSTANTIATE_TEST_SUITE_P (
    Settings,
    AppearanceDecision,
    ::testing::Values (DecisionCase{"auto_light_desktop", Appearance::Auto, false, false},
                       DecisionCase{"auto_dark_desktop", Appearance::Auto, true, true},
                       DecisionCase{"light_light_desktop", Appearance::Light, false, false},
                       DecisionCase{"light_dark_desktop", Appearance::Light, true, false},
                       DecisionCase{"dark_light_desktop", Appearance::Dark, false, true},
                       DecisionCase{"dark_dark_desktop", Appearance::Dark, true, true},
                       DecisionCase{"stored_7_dark_desktop", static_cast<Appearance> (7), true, false},
                       DecisionCase{"stored_minus1_light_desktop", static_cast<Appearance> (-1), false, false}),
    CaseName());

class ApplyAppearance : public ::testing::Test
{
protected:
    AppearanceGuard appearance;
    ZelkCorvaneLookAndFeel lookAndFeel;
    FakeThemeProbe desktop;
    CountingWindow window, otherWindow;

    // Only `window` uses the test's look-and-feel, and it drops the pointer in TearDown.
    void SetUp() override { window.setLookAndFeel (&lookAndFeel); }
    void TearDown() override { window.setLookAndFeel (nullptr); }

    // Zeroes every counter, since building the windows and setting the look-and-feel may already
    // have counted changes.
    void baseline() { window.changes = otherWindow.changes = window.child.changes = 0; }
};

// Sequence: Auto on a light desktop sends nothing, because light was already chosen. A dark
// desktop sends one notice. Auto and Dark again send none. Light sends the second notice.
TEST_F (ApplyAppearance, SendsTheChangeToEveryWindowOnlyWhenTheDecisionChanges)
{
    baseline();

    applyAppearance (window, Appearance::Auto, desktop);
    EXPECT_FALSE (darkAppearance);
    EXPECT_EQ (window.changes, 0) << "light was already the decision";

    desktop.setDark (true);
    applyAppearance (window, Appearance::Auto, desktop);
    EXPECT_TRUE (darkAppearance);
    EXPECT_EQ (window.changes, 1);
    EXPECT_EQ (otherWindow.changes, 1) << "every window on the desktop";
    EXPECT_EQ (window.child.changes, 1) << "and what is inside it";

    applyAppearance (window, Appearance::Auto, desktop);
    applyAppearance (window, Appearance::Dark, desktop);
    EXPECT_EQ (window.changes, 1) << "still dark: nothing sent";

    applyAppearance (window, Appearance::Light, desktop);
    EXPECT_FALSE (darkAppearance);
    EXPECT_EQ (window.changes, 2);
    EXPECT_EQ (otherWindow.changes, 2);
}

// Reads the colours straight from the look-and-feel before and after Dark is applied to the
// window.
TEST_F (ApplyAppearance, ReappliesThePaletteToTheWindowsLookAndFeel)
{
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xffebebebu);

    applyAppearance (window, Appearance::Dark, desktop);

    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff696a6du);
    EXPECT_EQ (lookAndFeel.findColour (juce::AlertWindow::backgroundColourId).getARGB(), 0xff303134u);
    EXPECT_EQ (lookAndFeel.findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
}
