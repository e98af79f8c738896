#pragma once

#include "app/ZelkCorvaneApplication.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"

class AppCore;
class ApplicationSettings;
class OutputDeviceWatcher;
class ThemeProbe;
class ZelkCorvaneMenu;

/**
    The program's one window: its own 26-pixel title bar with the menu, minimise and close, not resizable.
    It follows the appearance setting and the desktop's light or dark choice, each as soon as it changes.

    Destruction order: the content goes first (it listens to `busy` and to the menu), then the
    menu, then `busy`.
*/
class ZelkCorvaneApplication::MainWindow : public juce::DocumentWindow, private juce::ChangeListener
{
public:
    /** Shows the window, centred, with the current appearance applied. */
    MainWindow (const juce::String& name,
                AppCore& core,
                OutputDeviceWatcher& watcher,
                ApplicationSettings& settings,
                ThemeProbe& themeProbe);
    ~MainWindow() override;

    /** True while a progress window or a maintenance dialog is up. */
    Property<bool> busy{false};

    void closeButtonPressed() override;
    void resized() override;

    /** A key that reaches the window while nothing in its content has the keyboard focus (a closed
        name field leaves none) goes to the content, so the space bar still plays and pauses. */
    bool keyPressed (const juce::KeyPress& key) override;

    ZelkCorvaneMenu& getMenu() { return *menu; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void followAppearance();

    ApplicationSettings& settings;
    ThemeProbe& themeProbe;
    ScopedConnection appearanceConnection;
    std::unique_ptr<ZelkCorvaneMenu> menu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
