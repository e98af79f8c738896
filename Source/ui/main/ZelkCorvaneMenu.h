#pragma once

#include "device/Property.h"
#include "device/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class ApplicationSettings;
class OutputDeviceWatcher;

/** The ids of the menu's items; the output devices take 6 upwards, by their place in the list shown. */
enum class ZelkCorvaneMenuItem : int
{
    Dark = 1,
    Light = 2,
    Auto = 3,
    FactoryReset = 4,
    Quit = 5,
    FirstOutputDevice = 6
};

/**
    The program's only menu: a burger button in the main window's title bar that opens one
    pop-up with the appearance, the audio output device, the factory reset and quit. It sets the
    appearance and the output device itself and quits the program itself; the main component
    listens to `itemChosen` for the factory reset.

    The pop-up is built afresh each time it opens, from the settings, the devices present and
    `busy`. A choice is checked again when it is made: while busy, only quit is taken, and an
    output device is chosen by the name the pop-up showed, only if it is still present.
*/
class ZelkCorvaneMenu : public juce::Component, public juce::MenuBarModel
{
public:
    ZelkCorvaneMenu (ApplicationSettings& settings, OutputDeviceWatcher& watcher, Property<bool>& busy);
    ~ZelkCorvaneMenu() override;

    /** Emitted with every item that is taken. */
    Signal<ZelkCorvaneMenuItem> itemChosen;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

    /** The three bars of the burger, filled in palette 39. */
    class BurgerButton : public juce::Button
    {
    public:
        BurgerButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    BurgerButton& getBurgerButton() { return burgerButton; }

private:
    void chooseOutputDevice (int position);

    ApplicationSettings& settings;
    OutputDeviceWatcher& watcher;
    Property<bool>& busy;
    std::vector<juce::String> shownDeviceNames;

    BurgerButton burgerButton;
    juce::MenuBarComponent menuBar{this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkCorvaneMenu)
};
