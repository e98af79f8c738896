/*
 * Wraps the firmware-update content in a maintenance window. The content's close request closes
 * the window, and the shown property turns the content's listening on and off. show refreshes the
 * content before deciding whether the window comes up at all.
 */
#include "ui/dialogs/FirmwareUpdateWindow.h"

FirmwareUpdateWindow::FirmwareUpdateWindow (HidDevices& hid,
                                            Vel2FactoryResetter& resetter,
                                            VEL2FirmwareUpdater& updater,
                                            ZelkCorvaneSession& session)
    : content (hid, resetter, updater, session)
{
    setContentNonOwned (&content, true);
    closeConnection = content.closeRequested.connectScoped ([this] (bool) { close(); });
    // The units are asked for their firmware state only while the dialog is up.
    shownConnection = shown.changed.connectScoped ([this] (bool isShown) { content.setListening (isShown); });
}

FirmwareUpdateWindow::~FirmwareUpdateWindow()
{
    // Both links are cut first so that neither lambda can reach this window while it is torn down;
    // clearing the content here, before the member is destroyed, leaves the window no pointer to
    // it.
    shownConnection.reset();
    closeConnection.reset();
    clearContentComponent();
}

void FirmwareUpdateWindow::show (juce::Component* centre)
{
    content.prepareForShow();

    // Index -1 with an empty list means no job runs and none waits, so close keeps the window off
    // the desktop and shown false.
    if (content.getJobIndex() == -1 && content.getJobs().empty())
    {
        close();
        return;
    }

    bringUp (centre);
}

void FirmwareUpdateWindow::closeFromWindowManager()
{
    content.closeFromWindowManager();
}
