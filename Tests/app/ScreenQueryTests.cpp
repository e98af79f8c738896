// What the sessions see: things found on the screen by their text, part of it, their kind, the
// caption under them or the label beside them, only while they show, the front-most window first;
// menu items also when they cannot be chosen, alerts by their title.
#include "simulated/ScreenQuery.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
// Checks whether DISPLAY names an X display. Tests that put windows on the desktop are skipped
// without one.
bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// Builds a locator that asks only for a text and, optionally, a kind, leaving the other fields at
// their defaults. The tests call it without a kind to find a Label or an AlertWindow alike.
ScreenQuery::Locator locate (const char* text, const char* kind = "")
{
    ScreenQuery::Locator locator;
    locator.text = text;
    locator.kind = kind;
    return locator;
}

/** A top-level window at the given screen bounds. */
class Window : public juce::Component
{
public:
    // The bounds are set before addToDesktop so the peer opens at those screen coordinates. Style
    // flags 0 give no native title bar, and setVisible makes the window and its children count as
    // showing.
    explicit Window (juce::Rectangle<int> bounds)
    {
        setBounds (bounds);
        addToDesktop (0);
        setVisible (true);
    }
};

/** A settings band: two buttons that both read "Off", each above its caption, and a clock button
    without a text beside its label. */
class Band : public Window
{
public:
    // The band sits at screen position 100, 100 and is 400 by 200. The children below are placed
    // in its coordinates.
    Band() : Window ({100, 100, 400, 200})
    {
        // Each caption sits 5 pixels under its button (the button spans y 10 to 50, the caption
        // starts at 55). The captions are the only thing telling the two "Off" buttons apart.
        place (backlight, 10, 10, 60, 40);
        place (backlightCaption, 10, 55, 60, 20);
        place (safety, 100, 10, 60, 40);
        place (safetyCaption, 100, 55, 60, 20);
        // The clock button's left edge at 320 is 10 pixels right of the label's end at 310.
        place (clockLabel, 10, 150, 300, 20);
        place (clockButton, 320, 150, 20, 20);
        place (gainButton, 200, 60, 20, 20);
        // Only the safety button is ticked, which the tick test reads.
        safety.setToggleState (true, juce::dontSendNotification);
    }

    // Both "Off" buttons share their text, while clockButton and gainButton start without one.
    juce::TextButton backlight{"Off"}, safety{"Off"}, clockButton, gainButton;
    juce::Label backlightCaption{{}, "Backlight"}, safetyCaption{{}, "Safety Channel"};
    juce::Label clockLabel{{}, "Device Time: Wednesday"};

private:
    // Sets the child's bounds and adds it visible, so it shows once the band does.
    void place (juce::Component& child, int x, int y, int w, int h)
    {
        child.setBounds (x, y, w, h);
        addAndMakeVisible (child);
    }
};

class ScreenQueryTest : public ::testing::Test
{
protected:
    // Every test of this fixture opens windows, so each is skipped without a display.
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display";
    }
};
} // namespace

TEST_F (ScreenQueryTest, FindsAControlAboveItsCaptionAmongOthersOfTheSameText)
{
    Band band;
    auto locator = locate ("Off", "TextButton");

    // above names the caption under the wanted control. "Safety Channel" picks the right button,
    // "Backlight" the left one, and a caption found nowhere on screen finds nothing.
    locator.above = "Safety Channel";
    EXPECT_EQ (ScreenQuery::find (locator), &band.safety);

    locator.above = "Backlight";
    EXPECT_EQ (ScreenQuery::find (locator), &band.backlight);

    locator.above = "Battery";
    EXPECT_EQ (ScreenQuery::find (locator), nullptr);
}

TEST_F (ScreenQueryTest, FindsTheButtonNearestToALabelByTheGapBetweenThem)
{
    Band band;
    // Both buttons are emptied so the text matches them alike and only nearness decides.
    band.clockButton.setButtonText ({});
    band.gainButton.setButtonText ({});
    auto locator = locate ("", "TextButton");
    // Worked gap: the label spans x 10 to 310 and y 150 to 170, with its centre at (160, 160). The
    // gain button's centre (210, 70) is about 103 away and the clock button's (330, 160) is 170
    // away. The clock button's edge, however, is only 10 from the label, while the gain button's
    // edge is 70 above it.
    locator.near = "Device Time: Wednesday";

    // The gain button's centre lies nearer to the label's than the clock button's; its edge does not.
    EXPECT_EQ (ScreenQuery::find (locator), &band.clockButton);
}

TEST_F (ScreenQueryTest, FindsByPartOfTheTextAndSaysWhatItLookedFor)
{
    Band band;
    auto locator = locate ("", "Label");
    // containing matches part of the text, and describe shows that part between ellipses.
    locator.containing = "Wednesday";

    EXPECT_EQ (ScreenQuery::find (locator), &band.clockLabel);
    EXPECT_EQ (locator.describe(), "Label with \"...Wednesday...\"");

    locator.containing = "2020";
    EXPECT_EQ (ScreenQuery::find (locator), nullptr);
}

// A child hidden with setVisible(false) is not found, and neither is a label scrolled out of a
// viewport.
TEST_F (ScreenQueryTest, FindsOnlyWhatShows)
{
    Band band;
    juce::Viewport viewport;
    juce::Component content;
    juce::Label scrolledAway ({}, "Hardware");
    content.setSize (100, 1000);
    // The viewport below is 50 high and shows content from y 0, so the label at y 900 lies outside
    // its view.
    scrolledAway.setBounds (0, 900, 100, 20);
    content.addAndMakeVisible (scrolledAway);
    // false means the viewport does not delete the content, which the test owns.
    viewport.setViewedComponent (&content, false);
    viewport.setBounds (200, 100, 100, 50);
    band.addAndMakeVisible (viewport);

    EXPECT_NE (ScreenQuery::find (locate ("Backlight")), nullptr);
    band.backlightCaption.setVisible (false);
    EXPECT_EQ (ScreenQuery::find (locate ("Backlight")), nullptr);
    EXPECT_EQ (ScreenQuery::find (locate ("Hardware")), nullptr);
}

TEST_F (ScreenQueryTest, TheFrontMostWindowComesFirst)
{
    // The two windows overlap. toFront(false) raises the front one without taking keyboard focus.
    Window back ({100, 100, 200, 100}), front ({150, 150, 200, 100});
    juce::Label backText ({}, "Stage left"), frontText ({}, "Stage left");
    backText.setBounds (0, 0, 100, 20);
    frontText.setBounds (0, 0, 100, 20);
    back.addAndMakeVisible (backText);
    front.addAndMakeVisible (frontText);
    front.toFront (false);

    // Both labels have the same text, and the one in the front-most window is returned.
    EXPECT_EQ (ScreenQuery::find (locate ("Stage left")), &frontText);
    // Asking for kind "Window" returns the front window itself.
    EXPECT_EQ (ScreenQuery::find (locate ("Stage left", "Window")), &front);
}

TEST_F (ScreenQueryTest, ReadsTheTicksOfButtonsAndOfMenuItems)
{
    Band band;
    juce::PopupMenu menu;
    // addItem's last two arguments are enabled and ticked, so Dark is ticked and Light is not.
    menu.addItem (1, "Dark", true, true);
    menu.addItem (2, "Light", true, false);
    // The menu is shown at screen point 600, 100 in a window of its own, beside the band.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({600, 100, 1, 1}));

    auto* dark = ScreenQuery::find (locate ("Dark"));
    auto* light = ScreenQuery::find (locate ("Light"));

    ASSERT_NE (dark, nullptr);
    ASSERT_NE (light, nullptr);
    // isTicked returns an optional: true or false for a menu item or a button, and nothing for a
    // label, which has no tick.
    EXPECT_EQ (ScreenQuery::isTicked (*dark), true);
    EXPECT_EQ (ScreenQuery::isTicked (*light), false);
    EXPECT_EQ (ScreenQuery::isTicked (band.safety), true);
    EXPECT_EQ (ScreenQuery::isTicked (band.backlight), false);
    EXPECT_EQ (ScreenQuery::isTicked (band.clockLabel), std::nullopt);
    // Closes the menu so its window does not outlive the test.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (ScreenQueryTest, FindsAControlWithoutTextByItsIdAlsoWithItsKind)
{
    Band band;
    band.clockButton.setComponentID ("setClock");
    ScreenQuery::Locator locator;
    // Parses a locator from JSON that holds only an id.
    ASSERT_TRUE (ScreenQuery::Locator::parse (juce::JSON::parse (R"({"id": "setClock"})"), locator).wasOk());

    EXPECT_EQ (ScreenQuery::find (locator), &band.clockButton);
    // A locator by id describes itself as "#" followed by the id.
    EXPECT_EQ (locator.describe(), "#setClock");

    locator.kind = "Label";
    // The id and the kind must both match, and the button is not a Label.
    EXPECT_EQ (ScreenQuery::find (locator), nullptr);

    locator.kind = "TextButton";
    EXPECT_EQ (ScreenQuery::find (locator), &band.clockButton);

    locator.id = "setTime";
    EXPECT_EQ (ScreenQuery::find (locator), nullptr);
}

namespace
{
// The braced first value sets the case name in the NamedCase base. text is the item's text, and
// enabled says whether the item can be chosen.
struct MenuItemCase : NamedCase
{
    const char* text;
    bool enabled;
};

class ScreenQueryMenuItem : public ::testing::TestWithParam<MenuItemCase>
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display";

        // A sub-menu with one item, so the Appearance entry has something to open.
        juce::PopupMenu appearance;
        appearance.addItem (10, "Dark");

        menu.addItem (1, "Reset", true);
        menu.addItem (2, "Greyed", false);
        menu.addSubMenu ("Appearance", appearance, true);
        // An empty sub-menu added as enabled, which the table expects to be reported as not
        // choosable.
        menu.addSubMenu ("Empty", juce::PopupMenu(), true);
        // showMenuAsync returns before the menu window is up, so the next line waits until an item
        // can be found.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({100, 100, 10, 10}));
        // A failed assertion in SetUp ends the case before the test body runs.
        ASSERT_TRUE (MessagePump::runUntil ([] { return ScreenQuery::find (locate ("Reset")) != nullptr; }));
    }

    // Dismisses the menu, then pumps messages for 50 ms so its closing is handled before the next
    // case shows a menu of its own.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        MessagePump::runFor (50);
    }

    // Kept as a member so the menu lives as long as it is shown.
    juce::PopupMenu menu;
};
} // namespace

TEST_P (ScreenQueryMenuItem, IsFoundByItsTextAndTellsWhetherItCanBeChosen)
{
    // Giving ItemComponent as the kind restricts the search to menu entries.
    auto* item = ScreenQuery::find (locate (GetParam().text, "ItemComponent"));

    ASSERT_NE (item, nullptr);
    EXPECT_EQ (ScreenQuery::getShownText (*item), GetParam().text);
    EXPECT_EQ (ScreenQuery::isEnabled (*item), GetParam().enabled);
}

// The disabled item and the empty sub-menu are the two entries that cannot be chosen.
INSTANTIATE_TEST_SUITE_P (Items,
                          ScreenQueryMenuItem,
                          ::testing::Values (MenuItemCase{{"enabledItem"}, "Reset", true},
                                             MenuItemCase{{"disabledItem"}, "Greyed", false},
                                             MenuItemCase{{"subMenu"}, "Appearance", true},
                                             MenuItemCase{{"emptySubMenu"}, "Empty", false}),
                          CaseName());

// An alert is found by its title only. Its buttons can still be found inside it, but its message
// text is not found at all.
TEST_F (ScreenQueryTest, FindsAnAlertByItsTitle)
{
    juce::AlertWindow alert (
        "Delete all recordings?", "All recordings will be deleted.", juce::MessageBoxIconType::NoIcon);
    alert.addButton ("Delete", 1);
    alert.setBounds (0, 0, 300, 150);
    // The alert is put on the desktop directly, not run modally, so the test carries on while it
    // is up.
    alert.addToDesktop();
    alert.setVisible (true);

    EXPECT_EQ (ScreenQuery::find (locate ("Delete all recordings?")), &alert);
    EXPECT_NE (ScreenQuery::find (locate ("Delete", "TextButton")), nullptr);
    EXPECT_EQ (ScreenQuery::find (locate ("All recordings will be deleted.")), nullptr) << "only the title is its text";
}
