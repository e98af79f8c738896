/*
 * Builds a work list of update and reset jobs for the connected units, shows it as a list page
 * and, once the user agrees, runs the jobs one at a time through the shared updater and resetter.
 * refresh fills jobs and the page. startUpdates and startNextJob walk jobIndex through the list,
 * and each finished signal starts the next job until one fails or all are done; showResult then
 * clears the list and shows the result page. jobIndex stays -1 outside a run, so signals from jobs
 * that this dialog did not start fail isRunning and change nothing.
 */
#include "ui/dialogs/FirmwareUpdateComponent.h"

#include "UiResources.h"
#include "app/Palette.h"
#include "device/FirmwareRequirement.h"
#include "device/HidDevices.h"
#include "device/KnownDevice.h"
#include "device/VEL2FirmwareUpdater.h"
#include "device/Vel2FactoryResetter.h"
#include "device/ZelkCorvaneSession.h"
#include "ui/widgets/EmbeddedDrawable.h"

#include <algorithm>

namespace
{
constexpr int groupPictureSize = 54;
// Units at this version or below get a factory-reset job, whether or not they also get an update.
const FirmwareVersion lastVersionNeedingReset{1, 0, 0};

/** The group picture, drawn once at the size it is shown in. */
juce::Image renderGroupPicture()
{
    // A transparent image of the drawing size, so paint draws it unscaled; it stays empty if the
    // drawable fails to load.
    juce::Image image (juce::Image::ARGB, groupPictureSize, groupPictureSize, true);
    juce::Graphics g (image);

    if (auto drawable = loadDrawable (UiResources::units_group_svg, UiResources::units_group_svgSize))
        drawable->drawWithin (g,
                              {0.0f, 0.0f, (float) groupPictureSize, (float) groupPictureSize},
                              juce::RectanglePlacement::centred,
                              1.0f);

    return image;
}
} // namespace

FirmwareUpdateComponent::FirmwareUpdateComponent (HidDevices& hidDevices,
                                                  Vel2FactoryResetter& factoryResetter,
                                                  VEL2FirmwareUpdater& firmwareUpdater,
                                                  ZelkCorvaneSession& deviceSession)
    : hid (hidDevices), resetter (factoryResetter), updater (firmwareUpdater), session (deviceSession),
      groupPicture (renderGroupPicture())
{
    addButton (dontUseButton, "DONT_USE", "dontUse");
    addButton (laterButton, "LATER", "later");
    addButton (updateButton, nullptr, "update");
    addButton (doneButton, "DONE", "done");
    progressTitle.setText (juce::translate ("FW_UPDATE_IN_PROGRESS"), juce::dontSendNotification);
    progressMessage.setText (juce::translate ("FW_UPDATE_IN_PROGRESS_MESSAGE"), juce::dontSendNotification);
    setSize (width, height);

    // Finished signals of both the updater and the resetter advance the run; each handler ignores
    // them while isRunning is false.
    connections.push_back (updater.started.connectScoped ([this] (VEL2FirmwareUpdater::State) { jobStarted(); }));
    connections.push_back (updater.finished.connectScoped ([this] (VEL2FirmwareUpdater::State s)
                                                           { jobFinished (s == VEL2FirmwareUpdater::State::Failed); }));
    connections.push_back (updater.progress.changed.connectMethodScoped (this, &FirmwareUpdateComponent::jobProgress));
    connections.push_back (resetter.finished.connectScoped (
        [this] (Vel2FactoryResetter::State s) { jobFinished (s == Vel2FactoryResetter::State::Failed); }));
    connections.push_back (resetter.progress.changed.connectMethodScoped (this, &FirmwareUpdateComponent::jobProgress));
    // Only removals rebuild the list, and only while the window listens; added units are not
    // picked up here.
    connections.push_back (hid.deviceRemoved.connectScoped (
        [this] (int)
        {
            if (listening)
                refresh();
        }));

    lookAndFeelChanged();
}

FirmwareUpdateComponent::~FirmwareUpdateComponent()
{
    connections.clear();
}

void FirmwareUpdateComponent::prepareForShow()
{
    lookAndFeelChanged();

    // During a run the dialog is shown as it stands, with its list and progress untouched.
    if (jobIndex != -1)
        return;

    jobs.clear();
    progress = 0.0;
    multiple = false;
    // A fresh list: the result page of an earlier run does not keep the dialog open.
    doneButton.setVisible (false);
    showListPage (true);
    refresh();
}

void FirmwareUpdateComponent::refresh()
{
    // Skipped while either job has a unit, whoever started it, so the list is never rebuilt in the
    // middle of a run.
    if (updater.hidId.get() != -1 || resetter.hidId.get() != -1)
        return;

    jobs.clear();
    jobIndex = -1;
    auto required = false;
    juce::String nameText, versionText;

    for (auto id : hid.getDeviceIds())
    {
        const auto info = hid.getDeviceInfo (id);

        // Units without info are neither listed nor counted.
        if (!info)
            continue;

        const auto available = isUpdateAvailable (*info);
        const auto mustUpdate = session.isFirmwareUpdateRequired (id, info->version);

        if (available || mustUpdate)
        {
            // Name and version keep the last updatable unit's values; they show only when multiple
            // is false.
            nameText = info->productName;
            versionText = versionLabelText (info->version);
            required = required || mustUpdate;
            jobs.push_back ({id, firmwareUpdate});
        }

        // Pushed after the unit's update, so the reset of a unit follows its update: a unit at
        // 1.0.0 with newer firmware gets {id, 0} then {id, 1}.
        if (info->version <= lastVersionNeedingReset)
            jobs.push_back ({id, factoryReset});
    }

    const auto updates =
        (int) std::count_if (jobs.begin(), jobs.end(), [] (const Job& job) { return job.kind == firmwareUpdate; });
    // Only update jobs count, so reset jobs alone never make the list plural.
    multiple = updates > 1;

    if (jobs.empty())
    {
        // An empty list closes the dialog, unless the result page is up, so that a unit leaving
        // after a run does not hide the result.
        if (!doneButton.isVisible())
            closeRequested.emit (true);

        return;
    }

    setUpListPage (required, updates, nameText, versionText);
}

FirmwareUpdateComponent::ListTexts
FirmwareUpdateComponent::getListTexts (bool required, int updates, bool multipleUnits)
{
    ListTexts texts{};

    // The title counts update jobs and the message goes by multipleUnits; setUpListPage passes
    // multiple, which is the same updates > 1 test.
    if (updates > 1)
        texts.title = required ? "FW_UPDATES_REQUIRED" : "FW_UPDATES_AVAILABLE";
    else
        texts.title = required ? "FW_UPDATE_REQUIRED" : "FW_UPDATE_AVAILABLE";

    if (multipleUnits)
        texts.message = required ? "FW_UPDATES_REQUIRED_MESSAGE" : "FW_UPDATES_AVAILABLE_MESSAGE";
    else
        texts.message = required ? "FW_UPDATE_REQUIRED_MESSAGE" : "FW_UPDATE_AVAILABLE_MESSAGE";

    return texts;
}

void FirmwareUpdateComponent::setUpListPage (bool required,
                                             int updates,
                                             const juce::String& nameText,
                                             const juce::String& versionText)
{
    const auto texts = getListTexts (required, updates, multiple);
    title.setText (juce::translate (texts.title), juce::dontSendNotification);
    message.setText (juce::translate (texts.message), false);
    applyMessageColour();

    // A required update offers Don't use instead of Later, and only one of the two shows.
    dontUseButton.setVisible (required);
    laterButton.setVisible (!required);
    doneButton.setVisible (false);
    updateButton.setButtonText (juce::translate (multiple ? "UPDATE_ALL" : "UPDATE"));
    updateButton.setVisible (true);
    updateButton.setEnabled (true);

    nameLabel.setText (nameText, juce::dontSendNotification);
    versionLabel.setText (versionText, juce::dontSendNotification);
    nameLabel.setVisible (!multiple);
    versionLabel.setVisible (!multiple);

    setPicture();
    repaint();
    resized();
}

void FirmwareUpdateComponent::setPicture()
{
    picture.reset();

    // Several units get no single picture; paint draws the group image instead.
    if (multiple || jobs.empty())
        return;

    const auto info = hid.getDeviceInfo (jobs.front().deviceId);

    if (info && info->vendorId == makerVendorId)
        picture = createUnitPicture (info->productId);
}

void FirmwareUpdateComponent::buttonClicked (juce::Button* button)
{
    if (button == &dontUseButton)
    {
        // Every listed job's unit is added, so a unit with both an update and a reset job appears
        // twice in excludedIds.
        excludeListedUnits();
        closeRequested.emit (true);
    }
    else if (button == &laterButton || button == &doneButton)
    {
        closeRequested.emit (true);
    }
    else if (button == &updateButton)
    {
        startUpdates();
    }
}

void FirmwareUpdateComponent::closeFromWindowManager()
{
    if (!isRunning())
        closeRequested.emit (true);
}

void FirmwareUpdateComponent::excludeListedUnits()
{
    auto excluded = session.excludedIds.get();

    for (const auto& job : jobs)
        excluded.push_back (job.deviceId);

    session.excludedIds.set (excluded);
}

void FirmwareUpdateComponent::startUpdates()
{
    if (jobs.empty())
        return;

    // The session stays suspended for the whole run when any reset is listed; showResult releases
    // it.
    if (hasResetJob())
        session.suspended.set (true);

    progress = 0.0;
    // startNextJob pre-increments, so -1 makes the first job index 0.
    jobIndex = -1;
    startNextJob();
}

void FirmwareUpdateComponent::startNextJob()
{
    // Stops at the end of the list; jobFinished checks the same bound before calling.
    if (jobIndex + 1 >= (int) jobs.size())
        return;

    ++jobIndex;
    const auto job = jobs[(size_t) jobIndex];

    if (job.kind == firmwareUpdate)
    {
        updater.hidId.set (job.deviceId);
        updater.start();
    }
    else
    {
        resetter.hidId.set (job.deviceId);
        resetter.start();
    }
}

void FirmwareUpdateComponent::jobStarted()
{
    if (!isRunning())
        return;

    updateButton.setEnabled (false);
    showListPage (false);
    repaint();
}

void FirmwareUpdateComponent::jobProgress (double value)
{
    // Example: with three jobs and the second at 0.5, (1 + 0.5) / 3 gives 0.5 of the whole run.
    if (isRunning())
        progress = (jobIndex + value) / (double) jobs.size();
}

void FirmwareUpdateComponent::jobFinished (bool failed)
{
    if (!isRunning())
        return;

    // A failure stops the run at the failing job, and the remaining jobs are not tried.
    if (!failed && jobIndex + 1 < (int) jobs.size())
    {
        startNextJob();
        return;
    }

    showResult (failed, jobs[(size_t) jobIndex].deviceId);
}

void FirmwareUpdateComponent::showResult (bool failed, int lastDeviceId)
{
    updateButton.setEnabled (true);

    // The version is read anew so the result page shows the firmware after the run; a unit gone
    // from the list keeps its old label.
    if (const auto info = hid.getDeviceInfo (lastDeviceId))
        versionLabel.setText (versionLabelText (info->version), juce::dontSendNotification);

    // Checked before jobs is cleared, because hasResetJob reads the list.
    if (hasResetJob() && session.suspended.get())
        session.suspended.set (false);

    jobs.clear();
    // From here isRunning is false, so late signals from the shared jobs change nothing.
    jobIndex = -1;

    title.setText (juce::translate (failed ? "FW_UPDATE_FAILED" : "FW_UPDATE_COMPLETE"), juce::dontSendNotification);
    message.setText (failed ? juce::String() : juce::translate ("FW_UPDATE_COMPLETE_MESSAGE"), false);
    applyMessageColour();

    dontUseButton.setVisible (false);
    updateButton.setVisible (false);
    laterButton.setVisible (false);
    doneButton.setVisible (true);
    showListPage (true);
    repaint();
}

bool FirmwareUpdateComponent::hasResetJob() const
{
    return std::any_of (jobs.begin(), jobs.end(), [] (const Job& job) { return job.kind == factoryReset; });
}

void FirmwareUpdateComponent::lookAndFeelChanged()
{
    applyMessageColour();
    colourButton (dontUseButton, getColour (28));
    colourButton (laterButton, getColour (28));
    colourConfirmingButton (updateButton, getColour (32));
    colourConfirmingButton (doneButton, getColour (32));
}

void FirmwareUpdateComponent::paint (juce::Graphics& g)
{
    paintBackground (g);

    // During a run only the background is painted.
    if (jobIndex != -1)
        return;

    if (multiple)
    {
        g.setOpacity (1.0f);
        g.drawImageAt (groupPicture, 39, 26);
        return;
    }

    paintCard (g);
    paintPicture (g, {43.0f, 22.0f, 46.0f, 46.0f});
}

void FirmwareUpdateComponent::resized()
{
    MaintenanceDialogComponent::resized();
    placeLeftButton (dontUseButton);
    placeLeftButton (laterButton);
    placeLeftButton (doneButton);
    // The three left buttons share one slot: at most one of Don't use and Later shows on the list
    // page, and Done only on the result page.
    placeRightButton (updateButton, 84);
}
