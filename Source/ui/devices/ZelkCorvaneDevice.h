#pragma once

#include "device/DeviceSlot.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "device/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    One connected unit in the sidebar's list: its picture, its name (edited by a double click)
    with an RX or TX badge after it, its firmware version, its battery, a chevron that selects it
    and, on the selected transmitter only, a gear that opens its settings. Pressing the tile
    selects the unit and tells `deviceChosen` that the user chose it, also when it was selected
    already; pressing and holding a transmitter's picture makes the unit flash (its pulse) for at
    least pulseMs and until the button is released. Message thread only.
*/
class ZelkCorvaneDevice : public juce::Component,
                          public juce::Button::Listener,
                          public juce::Label::Listener,
                          public juce::Timer
{
public:
    /** The shortest flash that a press on a transmitter's picture gives. */
    static constexpr int pulseMs = 1100;
    /** The longest name a unit keeps. */
    static constexpr int maxNameLength = 21;

    ZelkCorvaneDevice (DeviceSlot& slot,
                       Property<int>& selectedDeviceId,
                       Property<int>& settingsDeviceId,
                       Signal<int>& deviceChosen);
    ~ZelkCorvaneDevice() override;

    /** The characters a unit keeps in its name: printable ASCII. */
    static juce::String getNameCharacters();

    /** The level as a battery outline with a green fill of the level's share. */
    class BatteryIndicator : public juce::Component
    {
    public:
        explicit BatteryIndicator (Property<juce::uint8>& batteryLevel);
        ~BatteryIndicator() override;

        /** The rectangle that the fill covers at this level (taken as at most 100) and size; empty at level 0. */
        static juce::Rectangle<float> getFillArea (int level, int width, int height);

        void paint (juce::Graphics& g) override;

    private:
        Property<juce::uint8>& level;
        std::unique_ptr<juce::Drawable> frame, fill;
        ScopedConnection levelConnection;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BatteryIndicator)
    };

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;

    /** Ends an open name edit as a click elsewhere would: the typed name goes to the unit when it
        is still there. The list calls it before a tile goes, so that no editor is left open. */
    void commitNameEdit();
    /** Whether the name's editor is open: the list keeps such a tile across its rebuilds. */
    bool isEditingName() const { return nameLabel.isBeingEdited(); }
    /** Whether the unit is still there: controls of a unit that has gone write nothing. */
    bool isUnitPresent() const { return slot.hidId != -1; }

    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    /** The end of the shortest flash; public so that a test can run it on its own clock. */
    void timerCallback() override;

    const DeviceSlot& getSlot() const { return slot; }
    juce::Label& getNameLabel() { return nameLabel; }
    juce::Label& getVersionLabel() { return versionLabel; }
    BatteryIndicator& getBattery() { return *battery; }
    juce::DrawableButton& getPictureButton() { return pictureButton; }
    juce::DrawableButton& getSettingsButton() { return settingsButton; }
    juce::DrawableButton& getSelectButton() { return selectButton; }
    juce::Rectangle<int> getBadgeBox() const { return badgeBox; }

private:
    void nameChanged (const juce::String& name);
    void selectionChanged (int id);
    void choose();
    bool isOnPicture (const juce::MouseEvent& e) const;
    bool isTransmitter() const;

    DeviceSlot& slot;
    Property<int>& selectedDeviceId;
    Property<int>& settingsDeviceId;
    Signal<int>& deviceChosen;
    juce::Label nameLabel, versionLabel;
    /** What the name label showed when its editor opened: a commit of the same text writes nothing. */
    juce::String nameWhenEditorOpened;
    std::unique_ptr<BatteryIndicator> battery;
    std::unique_ptr<juce::Drawable> badge;
    juce::Rectangle<int> badgeBox;
    std::unique_ptr<juce::Drawable> chevron;
    juce::DrawableButton pictureButton{{}, juce::DrawableButton::ImageFitted};
    juce::DrawableButton settingsButton{{}, juce::DrawableButton::ImageFitted};
    juce::DrawableButton selectButton{{}, juce::DrawableButton::ImageFitted};
    ScopedConnection nameConnection, selectionConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkCorvaneDevice)
};
