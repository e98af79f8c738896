/*
 * Shows the hint behind the settings page and waveform view, picked from the selection, the
 * recordings and the selected transmitter's drive state. Session, recordings and selection signals
 * all lead to updateMessage, which recomputes the text and spinner from scratch. Storage and
 * drive-path connections are held only on the selected transmitter's slot. They are dropped before
 * the selection changes or when the unit's slot no longer matches, then reattached.
 */
#include "ui/main/MessagesOverlay.h"

#include "app/Fonts.h"
#include "app/Palette.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "device/ZelkCorvaneSession.h"

MessagesOverlay::MessagesOverlay (ZelkCorvaneSession& deviceSession,
                                  ZelkCorvaneContents& recordings,
                                  Property<int>& selected,
                                  Property<int>& settings)
    : session (deviceSession), contents (recordings), selectedDeviceId (selected), settingsDeviceId (settings)
{
    spinner.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xffffffff));
    spinner.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff545454));
    spinner.setInterceptsMouseClicks (false, false);
    spinner.setPercentageDisplay (false); // it only turns: no "0%" before its first tick
    addAndMakeVisible (spinner);

    message.setFont (makeFont (FontStyle::regular, 14.0f));
    message.setJustificationType (juce::Justification::centred);
    message.setInterceptsMouseClicks (false, false);
    addChildComponent (message);

    // Over the spinner and the message, which show through it darkened.
    addAndMakeVisible (shade);

    // Generic and ignoring its argument, so one lambda serves signals of different value types.
    const auto update = [this] (auto) { updateMessage(); };
    connections.push_back (session.devicesChanged.connectScoped ([this] (bool) { devicesChanged(); }));
    connections.push_back (contents.selectedIndex.changed.connectScoped (update));
    connections.push_back (contents.itemsChanged.connectScoped (update));
    connections.push_back (contents.loading.changed.connectScoped (update));
    connections.push_back (selectedDeviceId.changed.connectScoped ([this] (int) { attachToSelectedSlot(); }));
    // Detaches while the old id is still current, before the changed handler attaches to the new
    // slot.
    connections.push_back (selectedDeviceId.changing.connectScoped ([this] (int) { detachFromSlot(); }));
    connections.push_back (settingsDeviceId.changed.connectScoped (update));

    attachToSelectedSlot();
    lookAndFeelChanged();
}

MessagesOverlay::~MessagesOverlay() = default;

void MessagesOverlay::lookAndFeelChanged()
{
    message.setColour (juce::Label::textColourId, getColour (0));
}

void MessagesOverlay::resized()
{
    message.setBounds (getLocalBounds());
    shade.setBounds (getLocalBounds());
    spinner.setBounds ((getWidth() - 250) / 2, (getHeight() - 20) / 2 + 30, 250, 20);
}

void MessagesOverlay::attachToSelectedSlot()
{
    auto& slot = session.getDeviceSlot (selectedDeviceId.get());

    // Only a transmitter is followed; for any other unit just the message updates.
    if (slot.type.get() == Vel2::DeviceKind::Transmitter)
    {
        attachedSlot = &slot;
        storageConnection =
            slot.massStorageState.changed.connectScoped ([this] (MassStorageState) { updateMessage(); });
        drivePathConnection =
            slot.drivePath.changed.connectScoped ([this] (const juce::String& path) { drivePathChanged (path); });
        // Seeds hasDrivePath from the current path, since the connection reports only later
        // changes.
        drivePathChanged (slot.drivePath.get());
    }

    updateMessage();
}

void MessagesOverlay::detachFromSlot()
{
    storageConnection.reset();
    drivePathConnection.reset();
    attachedSlot = nullptr;
    // Cleared so a previous slot's drive cannot count for the next one.
    hasDrivePath = false;
}

void MessagesOverlay::drivePathChanged (const juce::String& path)
{
    hasDrivePath = path.isNotEmpty();
    updateMessage();
}

void MessagesOverlay::devicesChanged()
{
    // A unit that left gives its slot up, and the slot may soon hold another unit; a selected unit
    // that came back is followed in its new slot.
    if (attachedSlot != &session.getDeviceSlot (selectedDeviceId.get()))
    {
        detachFromSlot();
        attachToSelectedSlot();
        return;
    }

    updateMessage();
}

void MessagesOverlay::updateMessage()
{
    juce::String text;
    auto spinnerShown = false;

    const auto noSelection = selectedDeviceId.get() == -1 && settingsDeviceId.get() == -1;

    if (noSelection && !session.getOrderedDeviceIds().empty())
        text = "Select a device to get started";

    const auto& slot = session.getDeviceSlot (selectedDeviceId.get());

    // Later assignments override the generic hint. A transmitter with no settings page and no
    // recording shows its drive state instead.
    if (slot.type.get() == Vel2::DeviceKind::Transmitter && settingsDeviceId.get() == -1 &&
        contents.selectedIndex.get() == -1)
    {
        if (slot.massStorageState.get() == MassStorageState::Error)
            text = "MOUNTING_MASS_STORAGE_ERROR";
        else if (contents.loading.get())
        {
            text = "Loading Recordings...";
            spinnerShown = true;
        }
        else if (!hasDrivePath)
        {
            // No text: only the spinner shows while the drive path is empty.
            spinnerShown = true; // the drive is still awaited
        }
        else
        {
            text = contents.getEntries().empty() ? "No recordings available" : "Click a recording to get started";
        }
    }

    message.setText (juce::translate (text), juce::dontSendNotification);
    // The label hides when no rule produced text.
    message.setVisible (text.isNotEmpty());
    spinner.setVisible (spinnerShown);
}
