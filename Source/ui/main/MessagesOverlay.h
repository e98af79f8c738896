#pragma once

#include "device/DeviceSlot.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "ui/widgets/FillComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZelkCorvaneContents;
class ZelkCorvaneSession;

/**
    What lies behind the settings page and the waveform view and tells the user what to do next
    ("Select a device to get started", "Loading Recordings...", ...), with a spinner while a
    transmitter's drive or its recordings are awaited. It follows the selected transmitter's
    storage state and drive through connections held on that very slot, which it lets go when the
    selection changes or the unit leaves.
*/
class MessagesOverlay : public juce::Component
{
public:
    MessagesOverlay (ZelkCorvaneSession& session,
                     ZelkCorvaneContents& contents,
                     Property<int>& selectedDeviceId,
                     Property<int>& settingsDeviceId);
    ~MessagesOverlay() override;

    /** The message shown (translated); empty while none shows. */
    juce::String getMessage() const { return message.getText(); }
    bool isSpinnerShown() const { return spinner.isVisible(); }

    void lookAndFeelChanged() override;
    void resized() override;

private:
    void attachToSelectedSlot();
    void detachFromSlot();
    void drivePathChanged (const juce::String& path);
    void devicesChanged();
    void updateMessage();

    ZelkCorvaneSession& session;
    ZelkCorvaneContents& contents;
    Property<int>& selectedDeviceId;
    Property<int>& settingsDeviceId;
    double spinnerValue = -1.0; // always indeterminate
    juce::ProgressBar spinner{spinnerValue};
    juce::Label message;
    FillComponent shade{juce::Colour (0x33000000)};
    bool hasDrivePath = false;

    // The selected transmitter's slot and the two connections held on it.
    DeviceSlot* attachedSlot = nullptr;
    ScopedConnection storageConnection, drivePathConnection;
    std::vector<ScopedConnection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessagesOverlay)
};
