/*
 * Checks ZelkCorvaneMenu, the program's single Options menu: which items it shows, with ticks and
 * enabling that follow the busy flag, the appearance and the output devices; what choosing each
 * item ID does to the settings and to itemChosen; that Quit stops the message loop; and how the
 * burger button is painted. MenuTest builds a TestSettings with fake output devices, then a menu
 * over it and over the busy property, and records every itemChosen announcement in chosen. The
 * cases use IDs 1 to 3 for the appearances, 4 for factory reset, 5 for quit and 6 onward for the
 * devices in the order shown.
 */
#include "app/Palette.h"
#include "support/AppearanceGuard.h"
#include "support/CaseName.h"
#include "support/fakes/TestSettings.h"
#include "ui/main/ZelkCorvaneMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Appearance = ApplicationSettings::AppearanceType;

namespace
{
/** What one item of the pop-up shows. */
struct ShownItem
{
    juce::String text;
    int id;
    bool enabled, ticked, hasSubMenu;

    bool operator== (const ShownItem& o) const
    {
        return text == o.text && id == o.id && enabled == o.enabled && ticked == o.ticked && hasSubMenu == o.hasSubMenu;
    }
};

std::ostream& operator<< (std::ostream& os, const ShownItem& item)
{
    return os << item.text << " id " << item.id << (item.enabled ? " enabled" : " disabled")
              << (item.ticked ? " ticked" : "") << (item.hasSubMenu ? " sub-menu" : "");
}

/** The items of a menu, separators left out; and of its sub-menu with this text. */
std::vector<ShownItem> itemsOf (const juce::PopupMenu& menu)
{
    // Separators are skipped, so the lists compare only real items.
    std::vector<ShownItem> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (!item.isSeparator)
            items.push_back ({item.text, item.itemID, item.isEnabled, item.isTicked, item.subMenu != nullptr});
    }

    return items;
}

const juce::PopupMenu& subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text && it.getItem().subMenu != nullptr)
            return *it.getItem().subMenu;

    // Throws, so a missing sub-menu fails the test rather than yielding a reference to nothing.
    throw std::out_of_range ("no sub-menu");
}

juce::String tr (const char* key)
{
    return juce::translate (key);
}

struct MenuCase
{
    const char* name;
    bool busy;
    Appearance appearance;
    juce::StringArray devices;
    juce::String defaultDevice;
};

// gtest prints only the case's name.
void PrintTo (const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuTest : public ::testing::Test
{
protected:
    void open (const juce::StringArray& devices, const juce::String& defaultDevice)
    {
        // Each call builds fresh settings and a fresh menu, so one test can open several times.
        test = std::make_unique<TestSettings> (TestOutputDevices{devices, defaultDevice});
        menu = std::make_unique<ZelkCorvaneMenu> (*test->settings, *test->watcher, busy);
        // Every announced item is recorded as its int ID, in order.
        menu->itemChosen.connect ([this] (ZelkCorvaneMenuItem item) { chosen.push_back ((int) item); });
    }

    // Index 0 is the only top-level menu, named by OPTIONS.
    juce::PopupMenu popUp() { return menu->getMenuForIndex (0, tr ("OPTIONS")); }
    ApplicationSettings& settings() { return *test->settings; }

    AppearanceGuard appearanceGuard;
    Property<bool> busy{false};
    std::unique_ptr<TestSettings> test;
    std::unique_ptr<ZelkCorvaneMenu> menu;
    std::vector<int> chosen;
};

class MenuContents : public MenuTest, public ::testing::WithParamInterface<MenuCase>
{
};
} // namespace

TEST_P (MenuContents, ItemsTicksAndEnabling)
{
    const auto& c = GetParam();
    busy.set (c.busy);
    open (c.devices, c.defaultDevice);
    // Set after the menu exists, so the ticks come from the appearance at pop-up time.
    settings().appearance.set (c.appearance);
    const auto menu = popUp();
    // While busy every item but Quit is disabled; the appearance sub-menu's own items stay
    // enabled.
    const auto enabled = !c.busy;

    EXPECT_EQ (itemsOf (menu),
               (std::vector<ShownItem>{{tr ("APPEARANCE"), 0, enabled, false, true},
                                       // The framework greys a sub-menu with nothing in it.
                                       {tr ("MONITOR_OUT"), 0, enabled && !c.devices.isEmpty(), false, true},
                                       {tr ("FACTORY_RESET"), 4, enabled, false, false},
                                       {tr ("QUIT"), 5, true, false, false}}));
    EXPECT_EQ (itemsOf (subMenuOf (menu, tr ("APPEARANCE"))),
               (std::vector<ShownItem>{{tr ("DARK"), 1, true, c.appearance == Appearance::Dark, false},
                                       {tr ("LIGHT"), 2, true, c.appearance == Appearance::Light, false},
                                       {tr ("AUTO"), 3, true, c.appearance == Appearance::Auto, false}}));

    std::vector<ShownItem> devices;
    for (int i = 0; i < c.devices.size(); ++i)
        devices.push_back ({c.devices[i], 6 + i, true, c.devices[i] == c.defaultDevice, false});
    EXPECT_EQ (itemsOf (subMenuOf (menu, tr ("MONITOR_OUT"))), devices);
    EXPECT_EQ (this->menu->getMenuBarNames(), juce::StringArray (tr ("OPTIONS")));
}

INSTANTIATE_TEST_SUITE_P (
    Menu,
    MenuContents,
    ::testing::Values (
        MenuCase{"IdleDarkTwoDevices", false, Appearance::Dark, {"Speakers", "Headphones"}, "Headphones"},
        MenuCase{"IdleLightOneDevice", false, Appearance::Light, {"Speakers"}, "Speakers"},
        MenuCase{"IdleAutoNoDevice", false, Appearance::Auto, {}, ""},
        MenuCase{"BusyDarkTwoDevices", true, Appearance::Dark, {"Speakers", "Headphones"}, "Speakers"},
        MenuCase{"BusyAutoNoDevice", true, Appearance::Auto, {}, ""},
        MenuCase{"CaseMattersForTheTick", false, Appearance::Light, {"speakers", "Speakers"}, "Speakers"}),
    CaseName());

TEST_F (MenuTest, AppearanceItemsSetTheAppearanceAndEveryChoiceIsAnnounced)
{
    open ({"Speakers"}, "Speakers");
    int appearanceChanges = 0;
    settings().appearance.changed.connect ([&] (Appearance) { ++appearanceChanges; });

    // Dark is chosen twice; the second choice is still announced but does not change the setting.
    for (const auto& [id, expected] : {std::pair{1, Appearance::Dark},
                                       std::pair{1, Appearance::Dark},
                                       std::pair{2, Appearance::Light},
                                       std::pair{3, Appearance::Auto}})
    {
        // Popped up before each choice, as when the menu is shown before a click.
        popUp();
        menu->menuItemSelected (id, 0);
        EXPECT_EQ (settings().appearance.get(), expected);
    }

    // Four choices, three changes.
    EXPECT_EQ (appearanceChanges, 3) << "choosing the appearance already set changes nothing";
    menu->menuItemSelected (4, 0);
    menu->menuItemSelected (6, 0);
    // Neither acted on nor announced, so 6 is the last entry in chosen.
    menu->menuItemSelected (2, 1); // another top-level index: ignored
    EXPECT_EQ (chosen, (std::vector<int>{1, 1, 2, 3, 4, 6}));
}

TEST_F (MenuTest, ADeviceIsChosenByTheNameShownWhileItIsStillPresent)
{
    struct Case
    {
        const char* name;
        juce::StringArray shown, atChoice;
        int id;
        juce::String expected;
    };

    // The output changes only to a name shown at that ID at pop-up time and still present at
    // choice time. "moved": ID 6 showed Speakers, still present, so Speakers. "gone" and "another
    // at its place": ID 7 showed Headphones, which is gone, so the output stays Speakers. "past
    // the end": nothing was shown at ID 9.
    for (const auto& c : {Case{"unchanged", {"Speakers", "Headphones"}, {"Speakers", "Headphones"}, 7, "Headphones"},
                          Case{"gone", {"Speakers", "Headphones"}, {"Speakers"}, 7, "Speakers"},
                          Case{"moved", {"Speakers", "Headphones"}, {"HDMI", "Headphones", "Speakers"}, 6, "Speakers"},
                          Case{"another at its place", {"Speakers", "Headphones"}, {"Speakers", "HDMI"}, 7, "Speakers"},
                          Case{"past the end", {"Speakers"}, {"Speakers"}, 9, "Speakers"}})
    {
        SCOPED_TRACE (c.name);
        open (c.shown, "Speakers");
        popUp();
        // The device list changes between pop-up and choice.
        test->devices->setDevices (c.atChoice, "Speakers");

        menu->menuItemSelected (c.id, 0);

        EXPECT_EQ (settings().outputDevice.get(), c.expected);
    }
}

TEST_F (MenuTest, BusyComingWhileTheMenuIsOpenLeavesOnlyQuit)
{
    open ({"Speakers", "Headphones"}, "Speakers");
    popUp();
    // Busy starts after the pop-up and before the choices.
    busy.set (true);

    for (int id : {1, 2, 4, 7})
        menu->menuItemSelected (id, 0);

    // Appearance, output and announcements all stay as they were when the settings were built.
    EXPECT_EQ (settings().appearance.get(), Appearance::Auto);
    EXPECT_EQ (settings().outputDevice.get(), "Speakers");
    EXPECT_TRUE (chosen.empty()) << "not even the factory reset is announced";
}

// A stopped loop takes no more messages in that process, so the quit runs in a process of its own.
TEST_F (MenuTest, QuitStopsTheMessageLoopEvenWhileBusy)
{
    // The "threadsafe" style runs the test again in a fresh child process.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The child exits 2 if the loop still runs after two seconds, 1 if quit was not announced as
    // exactly 5, and 0 when the loop stopped and only 5 was announced.
    EXPECT_EXIT (
        {
            open ({"Speakers"}, "Speakers");
            busy.set (true);
            juce::MessageManager::callAsync ([this] { menu->menuItemSelected (5, 0); });
            juce::Timer::callAfterDelay (2000, [] { std::_Exit (2); }); // the loop kept running

            // Returns only when the loop is told to stop.
            juce::MessageManager::getInstance()->runDispatchLoop();
            std::_Exit (chosen == std::vector<int>{5} ? 0 : 1);
        },
        ::testing::ExitedWithCode (0),
        "");
}

TEST_F (MenuTest, TheBurgerHasThreeBarsAndDarkensWhilePressed)
{
    open ({"Speakers"}, "Speakers");
    menu->setBounds (0, 0, 20, 14);
    auto& burger = menu->getBurgerButton();
    // A snapshot down the column at x 10.
    const auto at = [&] (int y) { return burger.createComponentSnapshot ({0, 0, 20, 14}).getPixelAt (10, y); };

    // Bars at 0, 5.6 and 11.2, each 2.8 high; the gaps in the title bar's colour.
    for (int y : {1, 7, 12})
        EXPECT_EQ (at (y), juce::Colour (0xffc4c4c4)) << y;
    for (int y : {4, 9})
        EXPECT_EQ (at (y), getColour (39)) << y;

    burger.setState (juce::Button::buttonDown);
    // Pressed darkens the bars from 0xc4 to 0x8c in each channel.
    EXPECT_EQ (at (1), juce::Colour (0xff8c8c8c));
}
