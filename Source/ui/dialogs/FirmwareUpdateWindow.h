#pragma once

#include "device/ScopedConnection.h"
#include "ui/dialogs/FirmwareUpdateComponent.h"
#include "ui/dialogs/MaintenanceWindow.h"

/** The desktop window of the firmware-update dialog; made once by the main component. */
class FirmwareUpdateWindow : public MaintenanceWindow
{
public:
    FirmwareUpdateWindow (HidDevices& hid,
                          Vel2FactoryResetter& resetter,
                          VEL2FirmwareUpdater& updater,
                          ZelkCorvaneSession& session);
    ~FirmwareUpdateWindow() override;

    /**
        Rebuilds the list (unless a job runs) and brings the window up centred over `centre`.
        With nothing to do (and no job running) the window stays down.
    */
    void show (juce::Component* centre);

    FirmwareUpdateComponent& getContent() { return content; }

private:
    void closeFromWindowManager() override;

    FirmwareUpdateComponent content;
    ScopedConnection closeConnection;
    ScopedConnection shownConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateWindow)
};
