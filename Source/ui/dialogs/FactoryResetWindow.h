#pragma once

#include "device/ScopedConnection.h"
#include "ui/dialogs/FactoryResetComponent.h"
#include "ui/dialogs/MaintenanceWindow.h"

/** The desktop window of the factory-reset dialog; made once by the main component. */
class FactoryResetWindow : public MaintenanceWindow
{
public:
    FactoryResetWindow (HidDevices& hid,
                        Vel2FactoryResetter& resetter,
                        VEL2FirmwareUpdater& updater,
                        ZelkCorvaneSession& session);
    ~FactoryResetWindow() override;

    /** Starts from the first state for the units now connected and brings the window up centred over `centre`. */
    void show (juce::Component* centre);

    FactoryResetComponent& getContent() { return content; }

private:
    void closeFromWindowManager() override;

    FactoryResetComponent content;
    ScopedConnection closeConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryResetWindow)
};
