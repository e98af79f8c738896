/*
 * Implements the single-menu model behind the title-bar burger button. Pressing the button asks a
 * hidden MenuBarComponent to open menu 0, whose getMenuForIndex builds the pop-up from the current
 * settings, the device list and busy. The device names shown are kept so menuItemSelected can map
 * a chosen id back to a name. Each selection is rechecked against busy and emitted through
 * itemChosen. It is then handled: appearance and output device go to the settings, quit stops the
 * message loop, and the factory reset is left to listeners.
 */
#include "ui/main/ZelkCorvaneMenu.h"

#include "app/ApplicationSettings.h"
#include "app/Palette.h"
#include "audio/playback/OutputDeviceWatcher.h"

#include <algorithm>

namespace
{
using Appearance = ApplicationSettings::AppearanceType;

const juce::Colour barColour (0xffc4c4c4), barDownColour (0xff8c8c8c);
constexpr int menuBarY = 23;

int idOf (ZelkCorvaneMenuItem item)
{
    // The enum values serve as pop-up ids; they start at 1, so no item uses 0.
    return (int) item;
}

void addAppearanceItem (juce::PopupMenu& menu, ZelkCorvaneMenuItem item, const char* key, bool ticked)
{
    menu.addItem (idOf (item), juce::translate (key), true, ticked);
}
} // namespace

ZelkCorvaneMenu::ZelkCorvaneMenu (ApplicationSettings& s, OutputDeviceWatcher& w, Property<bool>& b)
    : settings (s), watcher (w), busy (b)
{
    // None of the three controls takes keyboard focus, so clicking the burger leaves focus where
    // it was.
    setOpaque (true);
    setWantsKeyboardFocus (false);
    burgerButton.setWantsKeyboardFocus (false);
    menuBar.setWantsKeyboardFocus (false);
    addAndMakeVisible (burgerButton);

    // Hidden, it only anchors the pop-up just below the title bar.
    burgerButton.addChildComponent (menuBar);
    menuBar.setTopLeftPosition (0, menuBarY);
    // Opens the one top-level menu, which getMenuForIndex builds at that moment.
    burgerButton.onClick = [this] { menuBar.showMenu (0); };
}

ZelkCorvaneMenu::~ZelkCorvaneMenu() = default;

void ZelkCorvaneMenu::paint (juce::Graphics& g)
{
    g.fillAll (getColour (39));
}

void ZelkCorvaneMenu::resized()
{
    burgerButton.setBounds (getLocalBounds());
}

juce::StringArray ZelkCorvaneMenu::getMenuBarNames()
{
    return {juce::translate ("OPTIONS")};
}

juce::PopupMenu ZelkCorvaneMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    // Only index 0 exists; any other index gives an empty menu.
    if (topLevelMenuIndex != 0)
        return menu;

    // While busy, both submenus and the factory reset are disabled; quit stays enabled.
    const auto enabled = !busy.get();
    const auto appearance = settings.appearance.get();

    juce::PopupMenu appearanceMenu;
    // Only the item equal to the stored appearance is ticked.
    addAppearanceItem (appearanceMenu, ZelkCorvaneMenuItem::Dark, "DARK", appearance == Appearance::Dark);
    addAppearanceItem (appearanceMenu, ZelkCorvaneMenuItem::Light, "LIGHT", appearance == Appearance::Light);
    addAppearanceItem (appearanceMenu, ZelkCorvaneMenuItem::Auto, "AUTO", appearance == Appearance::Auto);
    menu.addSubMenu (juce::translate ("APPEARANCE"), appearanceMenu, enabled);
    menu.addSeparator();

    // The names are stored so a later id maps to the name that was shown, not to whatever list
    // exists when the choice is made.
    shownDeviceNames = watcher.getOutputDeviceNames();
    juce::PopupMenu deviceMenu;
    // Devices take ids from 6 upward in list order, so the third name gets 8. Every name equal to
    // the stored output device is ticked.
    auto id = idOf (ZelkCorvaneMenuItem::FirstOutputDevice);

    for (const auto& name : shownDeviceNames)
        deviceMenu.addItem (id++, name, true, name == settings.outputDevice.get());

    menu.addSubMenu (juce::translate ("MONITOR_OUT"), deviceMenu, enabled);
    menu.addSeparator();
    menu.addItem (idOf (ZelkCorvaneMenuItem::FactoryReset), juce::translate ("FACTORY_RESET"), enabled);
    menu.addSeparator();
    menu.addItem (idOf (ZelkCorvaneMenuItem::Quit), juce::translate ("QUIT"));
    return menu;
}

void ZelkCorvaneMenu::menuItemSelected (int menuItemID, int topLevelMenuIndex)
{
    // Ids of 0 or less, and any top-level index above 0, are ignored.
    if (topLevelMenuIndex > 0 || menuItemID <= 0)
        return;

    const auto item = (ZelkCorvaneMenuItem) menuItemID;

    // Busy may have come while the pop-up was open: then only quit is still offered.
    if (busy.get() && item != ZelkCorvaneMenuItem::Quit)
        return;

    // Emitted before the item is acted on, for every item that passes the busy check, including
    // the factory reset, which does nothing here.
    itemChosen.emit (item);

    switch (item)
    {
        case ZelkCorvaneMenuItem::Dark:
            settings.appearance.set (Appearance::Dark);
            break;
        case ZelkCorvaneMenuItem::Light:
            settings.appearance.set (Appearance::Light);
            break;
        case ZelkCorvaneMenuItem::Auto:
            settings.appearance.set (Appearance::Auto);
            break;
        case ZelkCorvaneMenuItem::Quit:
            // Ends the message loop the application is running in.
            juce::MessageManager::getInstance()->stopDispatchLoop();
            break;
        case ZelkCorvaneMenuItem::FactoryReset:
            break;
        case ZelkCorvaneMenuItem::FirstOutputDevice:
        default:
            // Any id of 6 or more maps to a position in shownDeviceNames: id 8 is position 2.
            if (menuItemID >= idOf (ZelkCorvaneMenuItem::FirstOutputDevice))
                chooseOutputDevice (menuItemID - idOf (ZelkCorvaneMenuItem::FirstOutputDevice));
            break;
    }
}

void ZelkCorvaneMenu::chooseOutputDevice (int position)
{
    // Positions outside the list that was shown are ignored.
    if (position < 0 || position >= (int) shownDeviceNames.size())
        return;

    // The device list may have changed while the pop-up was open: the name shown counts, and only while present.
    const auto& name = shownDeviceNames[(size_t) position];
    const auto present = watcher.getOutputDeviceNames();

    if (std::find (present.begin(), present.end(), name) != present.end())
        settings.outputDevice.set (name);
}

ZelkCorvaneMenu::BurgerButton::BurgerButton() : juce::Button ({})
{
    setOpaque (true);
}

void ZelkCorvaneMenu::BurgerButton::paintButton (juce::Graphics& g, bool, bool down)
{
    g.fillAll (getColour (39));
    g.setColour (down ? barDownColour : barColour);

    // The height splits into five equal strips, and bars fill strips 0, 2 and 4. For h 20 the bars
    // sit at 0, 8 and 16, each 4 high. The clamp keeps the last bar inside the height.
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto e = h / 5.0f;
    auto y = 0.0f;

    for (int bar = 0; bar < 3; ++bar)
    {
        g.fillRect (0.0f, y, w, juce::jmax (0.0f, juce::jmin (h - y, e)));
        y += 2.0f * e;
    }
}
