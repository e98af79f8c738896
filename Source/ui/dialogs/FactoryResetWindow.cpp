/*
 * Wraps the factory-reset content in a maintenance window, forwards window-manager closes to it,
 * and on every close request resets the content and closes.
 */
#include "ui/dialogs/FactoryResetWindow.h"

FactoryResetWindow::FactoryResetWindow (HidDevices& hid,
                                        Vel2FactoryResetter& resetter,
                                        VEL2FirmwareUpdater& updater,
                                        ZelkCorvaneSession& session)
    : content (hid, resetter, updater, session)
{
    setContentNonOwned (&content, true);
    closeConnection = content.closeRequested.connectScoped (
        [this] (bool)
        {
            // Whatever ended the dialog, the next opening starts afresh with no target.
            content.reset();
            close();
        });
}

FactoryResetWindow::~FactoryResetWindow()
{
    // The connection is dropped first, then the content is detached before the member is
    // destroyed.
    closeConnection.reset();
    clearContentComponent();
}

void FactoryResetWindow::show (juce::Component* centre)
{
    content.start();
    bringUp (centre);
}

void FactoryResetWindow::closeFromWindowManager()
{
    content.closeFromWindowManager();
}
