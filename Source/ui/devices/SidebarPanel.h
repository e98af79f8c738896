#pragma once

#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "device/Signal.h"
#include "ui/devices/DeviceListPanel.h"
#include "ui/devices/OtherDevices.h"
#include "ui/devices/RecordingListPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZelkCorvaneContents;
class ZelkCorvaneSession;

/**
    The left column of the main window. With no unit selected it lists every unit; once one is
    selected it shows that unit's tile alone at the top, under it the recordings of a selected
    transmitter or a hint for a selected receiver, and at the bottom a row with the number of the
    other units that brings the whole list back. Selecting a transmitter asks for its drive and
    hands the drive's path to the recordings scanner, as often as the path changes while the
    transmitter stays selected. Message thread only.
*/
class SidebarPanel : public juce::Component
{
public:
    static constexpr int width = 276;
    /** The height of the footer (the row of the other units) and of the hint, at most. */
    static constexpr int footerHeight = 80;

    SidebarPanel (ZelkCorvaneSession& session,
                  ZelkCorvaneContents& contents,
                  Property<int>& selectedDeviceId,
                  Property<int>& settingsDeviceId,
                  Signal<int>& deviceChosen);
    ~SidebarPanel() override;

    juce::TextEditor& getHint() { return hint; }
    juce::Viewport& getViewport() { return viewport; }
    DeviceListPanel& getDeviceList() { return deviceList; }
    OtherDevices& getOtherDevices() { return otherDevices; }
    RecordingListPanel& getRecordingList() { return recordings; }

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void onSelectedDeviceChanged (int id);
    void onSelectionChanging (int newId);
    void onMountPathChanged (const juce::String& path);
    void updateHint();

    ZelkCorvaneSession& session;
    ZelkCorvaneContents& contents;
    Property<int>& selectedDeviceId;
    juce::TextEditor hint;
    juce::Viewport viewport;
    DeviceListPanel deviceList;
    OtherDevices otherDevices;
    RecordingListPanel recordings;

    // The drive path of the selected transmitter's slot, held on that very slot.
    ScopedConnection drivePathConnection;
    ScopedConnection devicesConnection, selectedConnection, selectingConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarPanel)
};
