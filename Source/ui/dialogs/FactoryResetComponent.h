#pragma once

#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "device/Signal.h"
#include "ui/dialogs/MaintenanceDialogComponent.h"

#include <vector>

class HidDevices;
class Vel2FactoryResetter;
class VEL2FirmwareUpdater;
class ZelkCorvaneSession;

/**
    The content of the factory-reset dialog: guides the user to connect exactly one unit, asks
    for a confirmation, then brings the unit's firmware up to date and writes its factory
    settings. A small state machine driven by its buttons, by units coming and going and by the
    two jobs it started; jobs that others started (the firmware-update dialog) change nothing
    here. Message thread only.
*/
class FactoryResetComponent : public MaintenanceDialogComponent
{
public:
    enum class State : int
    {
        UnplugAll = 0,
        ConnectDevice = 1,
        Ready = 2,
        Confirm = 3,
        UpdatingFirmware = 4,
        Resetting = 5,
        Failed = 6,
        Complete = 7
    };

    FactoryResetComponent (HidDevices& hid,
                           Vel2FactoryResetter& resetter,
                           VEL2FirmwareUpdater& updater,
                           ZelkCorvaneSession& session);
    ~FactoryResetComponent() override;

    /** Drives the whole interface; ConnectDevice at start. */
    Property<State> state{State::ConnectDevice};

    /** Asks the window to close (with true). */
    Signal<bool> closeRequested;

    /** The first state for the units now connected: ConnectDevice with none, else UnplugAll; always notified. */
    void start();

    /** Back to the first state with no target (the window went down by cancel or close). */
    void reset();

    /** Acts as the cancel or done button when the window manager closes the window; ignored while a job runs. */
    void closeFromWindowManager();

    /** The unit being restored; -1 when this dialog runs no job. */
    int getTargetId() const { return targetId; }

    static juce::String getStateTitle (State s);
    static juce::String getStateMessage (State s);

    /** The picture of the state: unplug or connect (recoloured for the light appearance), the unit's, or null. */
    std::unique_ptr<juce::Drawable> getStatePicture (State s) const;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;
    void confirm();
    void onStateChanged (State s);
    void onDeviceListChanged();
    void updaterStarted();
    void updaterFinished (bool failed);
    void resetterStarted();
    void resetterFinished (bool failed);
    void startReset();
    void setButtons (State s);
    void fillUnitLabels();
    void updatePicture();
    void readmitTarget();
    bool ownsJob() const { return targetId != -1; }

    HidDevices& hid;
    Vel2FactoryResetter& resetter;
    VEL2FirmwareUpdater& updater;
    ZelkCorvaneSession& session;

    juce::TextButton cancelButton, confirmButton, resetButton, doneButton;

    int targetId = -1;
    int shownId = -1;

    std::vector<ScopedConnection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryResetComponent)
};
