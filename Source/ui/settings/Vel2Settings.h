#pragma once

#include "device/DeviceSlot.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "ui/widgets/FillComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class Vel2DiskFormatter;
class ZelkCorvaneSession;
class ColouredDrawableButton;

/**
    Shows and changes the settings of one connected unit: a band of icon buttons, one per setting
    of the unit's kind, each with a caption; the battery; a transmitter's storage; and the unit's
    clock with a button that sets it to the computer's local time. Values come from the unit's
    slot and every click writes the slot, whose binding sends the value to the unit; the panel
    never talks to a device object. While the storage panel waits for a transmitter's drive, and
    while the unit is away (its drive found but the unit not yet back), the setting buttons and
    the set-clock button are disabled: nothing written then could reach the unit. Message thread
    only.
*/
class Vel2Settings : public juce::Component, public juce::Button::Listener
{
public:
    class Vel2SettingsButton;
    class Vel2FineGainButton;
    class Vel2BatteryIndicator;
    class Vel2Storage;

    /** The rows of setting buttons, in layout order. */
    enum Row
    {
        autoRecordRow,
        padRow,
        ledsRow,
        backlightRow,
        gainModeRow,
        coarseGainRow,
        fineGainRow,
        outputModeRow,
        safetyChannelRow,
        buttonModeRow,
        numRows
    };

    static constexpr int panelWidth = 584, transmitterHeight = 382, otherHeight = 238;

    Vel2Settings (ZelkCorvaneSession& session, Vel2DiskFormatter& formatter);
    ~Vel2Settings() override;

    /** The unit shown; -1 for none. */
    Property<int> deviceId{-1};

    /** The control of a row (a Vel2SettingsButton, or the stepper in the fine-gain row). */
    juce::Component& getControl (Row row);
    /** The setting button of a row; null for the fine-gain row. */
    Vel2SettingsButton* getButton (Row row) const { return buttons[(size_t) row].get(); }
    juce::TextEditor& getCaption (Row row) { return *captions[(size_t) row]; }
    Vel2FineGainButton& getFineGainButton() { return *fineGain; }
    Vel2BatteryIndicator& getBatteryIndicator() { return *batteryIndicator; }
    Vel2Storage& getStorage() { return *storage; }
    juce::Button& getSetClockButton();
    juce::String getClockText() const { return clockValue.getText(); }

    void buttonClicked (juce::Button* button) override;
    void lookAndFeelChanged() override;
    void resized() override;

private:
    void detach();
    void attach (int id);
    void connectDisplays (DeviceSlot& slot);
    bool canChangeSettings() const;
    void updateRowsEnabled();
    void showVisibleRows();
    void showGainRows();
    DeviceSlot* getWritableSlot() const;

    // Display rules: each shows one setting of the attached slot.
    void showAutoRecord();
    void showPad();
    void showLeds();
    void showBacklight();
    void showGainMode();
    void showCoarseGain();
    void showOutputMode();
    void showSafetyChannel();
    void showButtonMode();
    void showClock();

    // Click rules: each writes the slot.
    void clickAutoRecord (DeviceSlot& slot);
    void clickButtonMode (DeviceSlot& slot);
    void clickCoarseGain (DeviceSlot& slot);
    void clickRow (Row row, DeviceSlot& slot);

    ZelkCorvaneSession& session;

    std::array<std::unique_ptr<juce::TextEditor>, numRows> captions;
    std::array<std::unique_ptr<Vel2SettingsButton>, numRows> buttons; // none in the fine-gain row
    std::unique_ptr<Vel2FineGainButton> fineGain;

    FillComponent headerFill{{}}, batteryFill{{}}, clockFill{{}};
    juce::Label batteryLabel, clockLabel, deviceTimeLabel, clockValue;
    std::unique_ptr<Vel2BatteryIndicator> batteryIndicator;
    std::unique_ptr<Vel2Storage> storage;
    std::unique_ptr<ColouredDrawableButton> setClockButton;

    // The slot shown and the connections held on it; undone before the slot is let go.
    DeviceSlot* slot = nullptr;
    std::vector<ScopedConnection> slotConnections;
    std::vector<ScopedConnection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2Settings)
};
