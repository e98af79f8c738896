/*
 * Runs the factory-reset dialog as a state machine held in the state property, where every change
 * goes through onStateChanged, which rebuilds the titles, message, buttons, unit labels and
 * picture from the new state. Button clicks, units being added or removed, and the started,
 * finished and progress signals of the shared updater and resetter drive the transitions. A job
 * begins only after confirm records targetId. If the unit answers getDeviceInfo, a firmware update
 * runs first and its success starts the reset. Job signals are ignored while targetId is -1, so
 * jobs started by another dialog never move this one.
 */
#include "ui/dialogs/FactoryResetComponent.h"

#include "UiResources.h"
#include "app/Palette.h"
#include "device/HidDevices.h"
#include "device/VEL2FirmwareUpdater.h"
#include "device/Vel2FactoryResetter.h"
#include "device/ZelkCorvaneSession.h"
#include "ui/widgets/EmbeddedDrawable.h"

#include <algorithm>

namespace
{
const juce::Colour inkWhite (0xffffffff);

using State = FactoryResetComponent::State;

// True for the two states in which a job of this dialog runs; they show the progress page, skip
// the card painting and block a window-manager close.
bool isRunningState (State s)
{
    return s == State::UpdatingFirmware || s == State::Resetting;
}

// The two result states: they show only the done button, keep the unit labels as they were and
// clear targetId.
bool isEndState (State s)
{
    return s == State::Failed || s == State::Complete;
}

/** The unplug or connect picture, its white ink darkened in the light appearance. */
std::unique_ptr<juce::Drawable> loadGuidePicture (const char* svg, int size)
{
    auto drawable = loadDrawable (svg, size);

    // In the light appearance only, every pure-white colour of the guide picture is replaced so
    // its outlines stay visible on a light card; a null drawable passes through, leaving the state
    // without a picture.
    if (drawable != nullptr && !darkAppearance)
        drawable->replaceColour (inkWhite, getColour (15).darker (0.4f));

    return drawable;
}
} // namespace

FactoryResetComponent::FactoryResetComponent (HidDevices& hidDevices,
                                              Vel2FactoryResetter& factoryResetter,
                                              VEL2FirmwareUpdater& firmwareUpdater,
                                              ZelkCorvaneSession& deviceSession)
    : hid (hidDevices), resetter (factoryResetter), updater (firmwareUpdater), session (deviceSession)
{
    addButton (cancelButton, "CANCEL", "cancel");
    addButton (confirmButton, "IM_SURE", "confirm");
    addButton (resetButton, "FACTORY_RESET", "reset");
    addButton (doneButton, "DONE", "done");
    progressMessage.setText (juce::translate ("FACTORY_RESET_IN_PROGRESS_MESSAGE"), juce::dontSendNotification);
    setSize (width, height);

    // Every connection is kept in connections so that all of them end together in the destructor.
    connections.push_back (state.changed.connectMethodScoped (this, &FactoryResetComponent::onStateChanged));
    // Started and finished arrive for every job of the shared resetter and updater, including
    // those another dialog started; the handlers check ownsJob themselves.
    connections.push_back (resetter.started.connectScoped ([this] (Vel2FactoryResetter::State) { resetterStarted(); }));
    connections.push_back (resetter.finished.connectScoped (
        [this] (Vel2FactoryResetter::State s) { resetterFinished (s == Vel2FactoryResetter::State::Failed); }));
    connections.push_back (updater.started.connectScoped ([this] (VEL2FirmwareUpdater::State) { updaterStarted(); }));
    connections.push_back (updater.finished.connectScoped (
        [this] (VEL2FirmwareUpdater::State s) { updaterFinished (s == VEL2FirmwareUpdater::State::Failed); }));

    // Both jobs feed the same progress value; a value from a job started elsewhere is dropped
    // because targetId is then -1.
    for (auto* jobProgress : {&resetter.progress, &updater.progress})
        connections.push_back (jobProgress->changed.connectScoped (
            [this] (double value)
            {
                if (ownsJob())
                    progress = value;
            }));

    // Added and removed units are handled alike: onDeviceListChanged looks only at the current
    // list, not at which unit moved.
    for (auto* listChange : {&hid.deviceAdded, &hid.deviceRemoved})
        connections.push_back (listChange->connectScoped ([this] (int) { onDeviceListChanged(); }));

    // Applies the colours and loads the picture for the initial ConnectDevice state before the
    // first paint.
    lookAndFeelChanged();
}

FactoryResetComponent::~FactoryResetComponent()
{
    // Dropped first so that no signal reaches this object while its members are being destroyed.
    connections.clear();
}

void FactoryResetComponent::start()
{
    // With no unit the dialog starts at ConnectDevice; with one or more it starts at UnplugAll, so
    // even a single unit already plugged in must be unplugged and connected again.
    state.forceSet (hid.getDeviceIds().empty() ? State::ConnectDevice : State::UnplugAll);
}

void FactoryResetComponent::reset()
{
    // Cleared before the state change so that onStateChanged and any late job signal treat the
    // dialog as owning nothing.
    targetId = -1;
    state.set (State::ConnectDevice);
}

void FactoryResetComponent::closeFromWindowManager()
{
    // A close during UpdatingFirmware or Resetting is dropped, so the window stays up until the
    // job reports its end.
    if (!isRunningState (state.get()))
        closeRequested.emit (true);
}

void FactoryResetComponent::onDeviceListChanged()
{
    const auto ids = hid.getDeviceIds();
    const auto n = ids.size();

    // Only the states before a job react to the list; during and after a job, units leaving or
    // arriving do not change the page.
    switch (state.get())
    {
        case State::UnplugAll:
            // UnplugAll waits for an empty list, so the user then connects exactly one unit.
            if (n == 0)
                state.set (State::ConnectDevice);
            break;

        case State::ConnectDevice:
            // One unit leads to Ready; if two arrive before this handler sees one, n == 2 sends
            // the dialog back to UnplugAll.
            if (n == 1)
                state.set (State::Ready);
            else if (n > 1)
                state.set (State::UnplugAll);
            break;

        case State::Ready:
        case State::Confirm:
            if (n == 0)
                state.set (State::ConnectDevice);
            else if (n > 1)
                state.set (State::UnplugAll);
            else if (ids.front() != shownId)
                state.forceSet (State::Ready); // another unit: shown afresh, and asked about again
            break;

        case State::UpdatingFirmware:
        case State::Resetting:
        case State::Failed:
        case State::Complete:
            break;
    }
}

void FactoryResetComponent::buttonClicked (juce::Button* button)
{
    // Cancel and Done close alike; the window then calls reset, so neither touches state here.
    if (button == &cancelButton || button == &doneButton)
        closeRequested.emit (true);
    else if (button == &resetButton)
        state.set (State::Confirm);
    else if (button == &confirmButton)
        confirm();
}

void FactoryResetComponent::confirm()
{
    // The list is read again at the click, because it may have changed since the Confirm page was
    // drawn.
    const auto ids = hid.getDeviceIds();

    // Only the unit shown, while it is still the only one, and while no other job has a unit.
    if (ids.size() != 1 || ids.front() != shownId || updater.hidId.get() != -1 || resetter.hidId.get() != -1)
        return;

    // From here ownsJob is true, so the job signals drive the state.
    targetId = shownId;

    // A unit that answers getDeviceInfo gets a firmware update first, and the reset follows when
    // updaterFinished reports success; without info the reset starts directly.
    if (hid.getDeviceInfo (targetId))
    {
        updater.hidId.set (targetId);
        updater.start();
    }
    else
    {
        startReset();
    }
}

void FactoryResetComponent::startReset()
{
    // The id is set before start so that the job starts with this unit assigned; confirm uses the
    // same order for the updater.
    resetter.hidId.set (targetId);
    resetter.start();
}

void FactoryResetComponent::updaterStarted()
{
    // Only a start seen from Confirm moves to UpdatingFirmware; an updater start in any other
    // state leaves the page alone.
    if (ownsJob() && state.get() == State::Confirm)
        state.set (State::UpdatingFirmware);
}

void FactoryResetComponent::updaterFinished (bool failed)
{
    // A finish arriving in any other state, or after reset cleared targetId, is ignored.
    if (!ownsJob() || state.get() != State::UpdatingFirmware)
        return;

    // On success the reset follows straight away on the same target, without going back to
    // Confirm.
    if (failed)
        state.set (State::Failed);
    else
        startReset();
}

void FactoryResetComponent::resetterStarted()
{
    // Reached from Confirm for a unit without info, or from UpdatingFirmware after a successful
    // update.
    if (ownsJob())
        state.set (State::Resetting);
}

void FactoryResetComponent::resetterFinished (bool failed)
{
    // targetId is still set here; onStateChanged clears it once the end state has been applied.
    if (ownsJob())
        state.set (failed ? State::Failed : State::Complete);
}

void FactoryResetComponent::onStateChanged (State s)
{
    showListPage (!isRunningState (s));
    title.setText (getStateTitle (s), juce::dontSendNotification);
    progressTitle.setText (getStateTitle (s), juce::dontSendNotification);
    message.setText (getStateMessage (s), false);
    applyMessageColour();
    setButtons (s);

    // Relies on the enum order: Ready and every later state keep the name and version labels
    // visible.
    nameLabel.setVisible (s >= State::Ready);
    versionLabel.setVisible (s >= State::Ready);

    // End states keep the labels and shownId of the unit that was worked on; other states read the
    // list anew, which also sets the shownId that confirm checks.
    if (!isEndState (s))
        fillUnitLabels();

    updatePicture();

    // Runs before targetId is cleared below, since readmitTarget removes that id from the
    // session's excluded list.
    if (s == State::Complete)
        readmitTarget();

    if (isEndState (s))
        targetId = -1;

    // Each job starts the bar at 0, so an update followed by a reset fills it twice.
    if (s == State::UpdatingFirmware || s == State::Resetting)
        progress = 0.0;

    repaint();
}

void FactoryResetComponent::setButtons (State s)
{
    // Relies on the enum order: UnplugAll through Confirm show Cancel.
    const auto beforeJobs = s <= State::Confirm;
    cancelButton.setVisible (beforeJobs);
    resetButton.setVisible (s == State::ConnectDevice || s == State::Ready);
    // Visible in ConnectDevice but disabled there, as no unit can be reset yet.
    resetButton.setEnabled (s == State::Ready);
    confirmButton.setVisible (s == State::Confirm);
    doneButton.setVisible (isEndState (s));
}

void FactoryResetComponent::fillUnitLabels()
{
    const auto ids = hid.getDeviceIds();
    // The first id stands for the unit, since Ready and Confirm are held only with one unit
    // listed; with none, shownId is -1 and both labels are emptied.
    shownId = ids.empty() ? -1 : ids.front();
    const auto info = hid.getDeviceInfo (shownId);

    nameLabel.setText (info ? info->productName : juce::String(), juce::dontSendNotification);
    versionLabel.setText (info ? versionLabelText (info->version) : juce::String(), juce::dontSendNotification);
}

void FactoryResetComponent::readmitTarget()
{
    auto excluded = session.excludedIds.get();
    // Erase-remove drops every copy of targetId, then the whole new list is set back on the
    // property.
    excluded.erase (std::remove (excluded.begin(), excluded.end(), targetId), excluded.end());
    session.excludedIds.set (excluded);
}

juce::String FactoryResetComponent::getStateTitle (State s)
{
    switch (s)
    {
        case State::UnplugAll:
            return juce::translate ("UNPLUG_ALL_TITLE");
        case State::ConnectDevice:
            return juce::translate ("CONNECT_A_DEVICE_TITLE");
        case State::UpdatingFirmware:
            return juce::translate ("Firmware Update");
        case State::Ready:
        case State::Confirm:
        case State::Resetting:
        case State::Failed:
        case State::Complete:
            return juce::translate ("FACTORY_RESET");
    }

    // Reached only with a value outside the enum, giving an empty title.
    return {};
}

juce::String FactoryResetComponent::getStateMessage (State s)
{
    switch (s)
    {
        case State::UnplugAll:
            return juce::translate ("UNPLUG_ALL_MESSAGE");
        case State::ConnectDevice:
            return juce::translate ("CONNECT_A_DEVICE_MESSAGE");
        case State::Ready:
            return juce::translate ("FACTORY_RESET_MESSAGE");
        case State::Confirm:
            return juce::translate ("FACTORY_RESET_CONFIRMATION_MESSAGE");
        case State::UpdatingFirmware:
        case State::Resetting:
            return juce::translate ("FACTORY_RESET_IN_PROGRESS_MESSAGE");
        case State::Failed:
            return juce::translate ("FACTORY_RESET_ERROR_MESSAGE");
        case State::Complete:
            return juce::translate ("FACTORY_RESET_COMPLETE_MESSAGE");
    }

    return {};
}

std::unique_ptr<juce::Drawable> FactoryResetComponent::getStatePicture (State s) const
{
    switch (s)
    {
        case State::UnplugAll:
            return loadGuidePicture (UiResources::unplug_svg, UiResources::unplug_svgSize);
        case State::ConnectDevice:
            return loadGuidePicture (UiResources::connect_svg, UiResources::connect_svgSize);
        case State::Ready:
        case State::Confirm:
        {
            // The picture shows the first connected unit; it is null when the list is empty or the
            // unit has no info.
            const auto ids = hid.getDeviceIds();

            if (ids.empty())
                return nullptr;

            const auto info = hid.getDeviceInfo (ids.front());
            return info ? createUnitPicture (info->productId) : nullptr;
        }
        case State::UpdatingFirmware:
        case State::Resetting:
        case State::Failed:
        case State::Complete:
            break;
    }

    return nullptr;
}

void FactoryResetComponent::lookAndFeelChanged()
{
    applyMessageColour();
    colourButton (cancelButton, getColour (28));
    colourButton (resetButton, getColour (28));
    colourConfirmingButton (doneButton, getColour (32));
    colourConfirmingButton (confirmButton, getColour (19));
    // Reloaded so that the guide pictures take the recolouring of the appearance now in use.
    updatePicture();
    repaint();
}

void FactoryResetComponent::updatePicture()
{
    // The pages of a running or ended job have no picture of their own and keep the unit's.
    if (auto statePicture = getStatePicture (state.get()))
        picture = std::move (statePicture);
}

void FactoryResetComponent::paint (juce::Graphics& g)
{
    paintBackground (g);
    const auto s = state.get();

    // Running states paint only the background, with no card or picture.
    if (isRunningState (s))
        return;

    paintCard (g);

    // Each page draws its picture in its own rectangle: the unplug picture large, the connect
    // picture small, and the unit's picture on the remaining pages.
    if (s == State::UnplugAll)
        paintPicture (g, {20.0f, 18.0f, 92.0f, 92.0f});
    else if (s == State::ConnectDevice)
        paintPicture (g, {46.0f, 44.0f, 40.0f, 40.0f});
    else
        paintPicture (g, {43.0f, 22.0f, 46.0f, 46.0f});
}

void FactoryResetComponent::resized()
{
    // The base layout comes first, then the buttons; each left and right pair shares one slot,
    // since setButtons never shows both buttons of a pair at once.
    MaintenanceDialogComponent::resized();
    placeLeftButton (cancelButton);
    placeLeftButton (doneButton);
    placeRightButton (resetButton, 144);
    placeRightButton (confirmButton, 144);
}
