/*
 * Gives the maintenance dialogs a shared desktop window. It is built off the desktop, added and
 * centred by bringUp and removed by close, and the shown property follows those two calls.
 */
#include "ui/dialogs/MaintenanceWindow.h"

namespace
{
constexpr int dialogTitleBarHeight = 21;
}

// Empty title, transparent background, no title-bar buttons and not yet on the desktop; bringUp
// adds it.
MaintenanceWindow::MaintenanceWindow() : juce::DocumentWindow ({}, juce::Colour (0x00000000), 0, false)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (dialogTitleBarHeight);
    setResizable (false, false);
}

MaintenanceWindow::~MaintenanceWindow()
{
    clearContentComponent();
}

void MaintenanceWindow::bringUp (juce::Component* centre)
{
    // A window that is already up is only brought to front, not centred again.
    if (!(isOnDesktop() && isVisible()))
    {
        addToDesktop (getDesktopWindowStyleFlags());
        setAlwaysOnTop (true);
        // Before the main window shows (the firmware test at start) the screen's centre is its centre too.
        centreAroundComponent (centre != nullptr && centre->isShowing() ? centre : nullptr, getWidth(), getHeight());
        setVisible (true);
    }

    toFront (true);
    shown.set (true);
}

void MaintenanceWindow::close()
{
    removeFromDesktop();
    // shown turns false only after the window has left the desktop, so its listeners find it
    // already gone.
    shown.set (false);
}

int MaintenanceWindow::getDesktopWindowStyleFlags() const
{
    return juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow;
}

void MaintenanceWindow::closeButtonPressed()
{
    // The title bar has no buttons, so this close comes from the window manager and is handed to
    // the dialog.
    closeFromWindowManager();
}
