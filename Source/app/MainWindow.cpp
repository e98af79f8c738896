#include "app/MainWindow.h"

#include "app/AppCore.h"
#include "app/Appearance.h"
#include "app/ApplicationSettings.h"
#include "ui/main/MainComponent.h"

ZelkCorvaneApplication::MainWindow::MainWindow (const juce::String& name,
                                                AppCore& core,
                                                ApplicationSettings& s,
                                                const ThemeProbe& probe)
    : juce::DocumentWindow (name, juce::Colour (0x00000000), minimiseButton | closeButton, true), settings (s),
      themeProbe (probe)
{
    setWantsKeyboardFocus (false);
    setUsingNativeTitleBar (false);
    setContentOwned (new MainComponent (core, *core.session, busy), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    appearanceConnection = settings.appearance.changed.connect ([this] (auto) { followAppearance(); });
    followAppearance();
    startTimer (500);
}

ZelkCorvaneApplication::MainWindow::~MainWindow()
{
    stopTimer();
    settings.appearance.changed.disconnect (appearanceConnection);

    // The content listens to busy (and later to the menu), which are members of this window and
    // would be gone before the base class deleted it.
    clearContentComponent();
}

void ZelkCorvaneApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void ZelkCorvaneApplication::MainWindow::timerCallback()
{
    followAppearance();
}

void ZelkCorvaneApplication::MainWindow::followAppearance()
{
    applyAppearance (*this, settings.appearance.get(), themeProbe);
}
