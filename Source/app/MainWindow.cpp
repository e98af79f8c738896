#include "app/MainWindow.h"

#include "app/AppCore.h"
#include "app/Appearance.h"
#include "app/ApplicationSettings.h"
#include "platform/ThemeProbe.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ZelkCorvaneMenu.h"

namespace
{
constexpr int menuWidth = 20, menuHeight = 14;
}

ZelkCorvaneApplication::MainWindow::MainWindow (
    const juce::String& name, AppCore& core, OutputDeviceWatcher& watcher, ApplicationSettings& s, ThemeProbe& probe)
    : juce::DocumentWindow (name, juce::Colour (0x00000000), minimiseButton | closeButton, true), settings (s),
      themeProbe (probe), menu (std::make_unique<ZelkCorvaneMenu> (s, watcher, busy))
{
    setWantsKeyboardFocus (false);
    setUsingNativeTitleBar (false);
    auto content = std::make_unique<MainComponent> (core, *core.session, busy);
    content->connectMenu (menu->itemChosen);
    setContentOwned (content.release(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    // In the title bar, a child of the window itself rather than of the content: the component's
    // own call, as a Debug build's window has one of its own that only takes content pointers.
    Component::addAndMakeVisible (*menu);

    appearanceConnection = settings.appearance.changed.connectScoped ([this] (auto) { followAppearance(); });
    followAppearance();
    themeProbe.addChangeListener (this);
}

ZelkCorvaneApplication::MainWindow::~MainWindow()
{
    themeProbe.removeChangeListener (this);

    // The content listens to busy (and later to the menu), which are members of this window and
    // would be gone before the base class deleted it.
    clearContentComponent();
    menu.reset();
}

void ZelkCorvaneApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

bool ZelkCorvaneApplication::MainWindow::keyPressed (const juce::KeyPress& key)
{
    auto* content = getContentComponent();

    // With the focus inside the content, the content has had the key already.
    if (content == nullptr || content->hasKeyboardFocus (true))
        return false;

    return content->keyPressed (key);
}

void ZelkCorvaneApplication::MainWindow::resized()
{
    juce::DocumentWindow::resized();

    if (menu != nullptr)
        menu->setBounds (10, (getTitleBarHeight() - menuHeight) / 2, menuWidth, menuHeight);
}

void ZelkCorvaneApplication::MainWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    followAppearance();
}

void ZelkCorvaneApplication::MainWindow::followAppearance()
{
    applyAppearance (*this, settings.appearance.get(), themeProbe);
}
