#pragma once

#include "device/ScopedConnection.h"
#include "device/Signal.h"
#include "ui/dialogs/MaintenanceDialogComponent.h"

#include <vector>

class HidDevices;
class Vel2FactoryResetter;
class VEL2FirmwareUpdater;
class ZelkCorvaneSession;

/**
    The content of the firmware-update dialog. It lists the connected units that have a newer
    packaged firmware or must be updated before use, and updates them one after the other; a
    unit at 1.0.0 or older is factory-reset right after its update. The user can update now,
    postpone (only when no update is required) or refuse to use the units (only when one is
    required), which makes the device session leave them alone. While the jobs run it shows the
    overall progress, and at the end a completion or failure page.

    It acts only on the jobs it started itself (jobIndex is -1 otherwise), so the factory-reset
    dialog's jobs change nothing here. Message thread only.
*/
class FirmwareUpdateComponent : public MaintenanceDialogComponent
{
public:
    /** One step of the work list: kind 0 updates the unit's firmware, kind 1 factory-resets it. */
    struct Job
    {
        int deviceId;
        int kind;

        bool operator== (const Job& other) const { return deviceId == other.deviceId && kind == other.kind; }
    };

    static constexpr int firmwareUpdate = 0, factoryReset = 1;

    FirmwareUpdateComponent (HidDevices& hid,
                             Vel2FactoryResetter& resetter,
                             VEL2FirmwareUpdater& updater,
                             ZelkCorvaneSession& session);
    ~FirmwareUpdateComponent() override;

    /** Asks the window to close (always with true). */
    Signal<bool> closeRequested;

    /**
        Prepares a fresh list page and rebuilds the list, unless a job runs (then nothing changes);
        from then on units that leave rebuild the list, until setListening (false).
    */
    void prepareForShow();

    /** While true (the window is shown), a unit leaving rebuilds the list; no unit is asked anything otherwise. */
    void setListening (bool shouldListen) { listening = shouldListen; }

    /**
        Asks every connected unit for its firmware state (through the session, which holds the
        unit's requests meanwhile) and builds the work list and the list page; closes the dialog
        when there is nothing to do, unless the result page shows. Skipped while any update or
        reset job is assigned; a unit that the disk formatter has is neither asked nor listed.
    */
    void refresh();

    /** Acts as the dialog's own close when the window manager closes it; ignored while a job runs. */
    void closeFromWindowManager();

    const std::vector<Job>& getJobs() const { return jobs; }
    int getJobIndex() const { return jobIndex; }
    bool isMultiple() const { return multiple; }

    /** The title and message keys of the list page. */
    struct ListTexts
    {
        const char* title;
        const char* message;
    };

    /** The list page's texts for a required or available update of `updates` units, for one unit or several. */
    static ListTexts getListTexts (bool required, int updates, bool multipleUnits);

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;
    void excludeListedUnits();
    void startUpdates();
    void startNextJob();
    void jobStarted();
    void jobProgress (double value);
    void jobFinished (bool failed);
    void showResult (bool failed, int lastDeviceId);
    void setUpListPage (bool required, int updates, const juce::String& nameText, const juce::String& versionText);
    void setPicture();
    bool hasResetJob() const;
    bool isRunning() const { return jobIndex >= 0 && jobIndex < (int) jobs.size(); }

    HidDevices& hid;
    Vel2FactoryResetter& resetter;
    VEL2FirmwareUpdater& updater;
    ZelkCorvaneSession& session;

    juce::TextButton dontUseButton, laterButton, updateButton, doneButton;

    std::vector<Job> jobs;
    int jobIndex = -1;
    bool multiple = false;
    bool listening = false;
    juce::Image groupPicture;

    std::vector<ScopedConnection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateComponent)
};
