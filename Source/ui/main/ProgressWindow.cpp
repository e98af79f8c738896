#include "ui/main/ProgressWindow.h"

ProgressWindow::ProgressWindow()
    : juce::DocumentWindow ({}, juce::Colour (0x00000000), 0, false),
      content (std::make_unique<ProgressComponent> (style, showBar, progress))
{
    setUsingNativeTitleBar (false);
    setContentNonOwned (content.get(), true);
    // In front of the main window for as long as it shows, as the maintenance dialogs are: a
    // press on the main window's title bar (the busy layer leaves it free) must not bury it.
    setAlwaysOnTop (true);
    // Here, not in the base class, so that the window gets this class's style flags.
    addToDesktop();
}

ProgressWindow::~ProgressWindow()
{
    clearContentComponent();
}

int ProgressWindow::getDesktopWindowStyleFlags() const
{
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

void ProgressWindow::closeButtonPressed()
{
    content->pressButton();
}
