// The end-to-end sessions find what a user sees: texts that components draw themselves, such as a
// pop-up menu's items and an alert's title, and whether a menu item can be chosen.
#include "simulated/ScreenQuery.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
struct MenuItemCase
{
    const char* name;
    const char* text;
    bool enabled;

    friend void PrintTo (const MenuItemCase& c, std::ostream* out) { *out << c.name; }
};

class ScreenQueryMenuItem : public ::testing::TestWithParam<MenuItemCase>
{
protected:
    void SetUp() override
    {
        juce::PopupMenu appearance;
        appearance.addItem (10, "Dark");

        menu.addItem (1, "Reset", true);
        menu.addItem (2, "Greyed", false);
        menu.addSubMenu ("Appearance", appearance, true);
        menu.addSubMenu ("Empty", juce::PopupMenu(), true);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({100, 100, 10, 10}));
        ASSERT_TRUE (MessagePump::runUntil ([] { return ScreenQuery::find ({"Reset", "ItemComponent"}) != nullptr; }));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        MessagePump::runFor (50);
    }

    juce::PopupMenu menu;
};
} // namespace

TEST_P (ScreenQueryMenuItem, IsFoundByItsTextAndTellsWhetherItCanBeChosen)
{
    auto* item = ScreenQuery::find ({GetParam().text, "ItemComponent"});

    ASSERT_NE (item, nullptr);
    EXPECT_EQ (ScreenQuery::getShownText (*item), GetParam().text);
    EXPECT_EQ (ScreenQuery::isEnabled (*item), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P (Items,
                          ScreenQueryMenuItem,
                          ::testing::Values (MenuItemCase{"enabledItem", "Reset", true},
                                             MenuItemCase{"disabledItem", "Greyed", false},
                                             MenuItemCase{"subMenu", "Appearance", true},
                                             MenuItemCase{"emptySubMenu", "Empty", false}),
                          CaseName());

TEST (ScreenQuery, FindsAnAlertByItsTitle)
{
    juce::AlertWindow alert (
        "Delete all recordings?", "All recordings will be deleted.", juce::MessageBoxIconType::NoIcon);
    alert.addButton ("Delete", 1);
    alert.setBounds (0, 0, 300, 150);
    alert.addToDesktop (0);
    alert.setVisible (true);

    auto* found = ScreenQuery::find ({"Delete all recordings?", {}});

    EXPECT_EQ (found, &alert);
    EXPECT_NE (ScreenQuery::find ({"Delete", "TextButton"}), nullptr);
    EXPECT_EQ (ScreenQuery::find ({"All recordings will be deleted.", {}}), nullptr) << "only the title is its text";
}
