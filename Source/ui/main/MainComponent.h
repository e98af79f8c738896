#pragma once

#include "audio/export/AudioExporter.h"
#include "device/DeviceSlot.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "device/Signal.h"
#include "ui/devices/SidebarPanel.h"
#include "ui/main/BusyWindows.h"
#include "ui/main/ProgressWindow.h"
#include "ui/main/ZelkCorvaneMenu.h"
#include "ui/widgets/FillComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AppCore;
class FactoryResetWindow;
class FirmwareUpdateWindow;
class RightPanel;
class ZelkCorvaneSession;

/**
    The content of the main window. It owns the selection that the whole interface shares (the
    selected unit and the unit whose settings page shows), builds the sidebar, the right panel and
    the overlays, owns the progress window, and turns the services' signals into what the user
    sees: the selection rules, the progress window during an export or a deletion of recordings,
    the busy overlay, the request for a firmware update, the picture shown while no unit is
    connected, and the space bar as play and pause. Message thread only.
*/
class MainComponent : public juce::Component
{
public:
    /** Builds the interface on the core's services; `busy` is the main window's. */
    MainComponent (AppCore& core, ZelkCorvaneSession& session, Property<bool>& busy);
    ~MainComponent() override;

    /** The selected unit's device id; -1 for none. */
    Property<int> selectedDeviceId{-1};
    /** The device id whose settings page shows; -1 for none. */
    Property<int> settingsDeviceId{-1};
    /** A press on a unit's tile, with its device id: the user chose it, also when it was selected already. */
    Signal<int> deviceChosen;
    /** Asks for the firmware-update dialog (the value is not read). */
    Signal<bool> showFirmwareUpdate;

    /** A 20 x 12 badge reading RX or TX for a receiver's or transmitter's slot; null for any other. */
    static std::unique_ptr<juce::Drawable> createDeviceBadge (const DeviceSlot& slot);

    /** Opens the factory-reset dialog when the menu's factory-reset item is chosen; connect once. */
    void connectMenu (Signal<ZelkCorvaneMenuItem>& menuItems);

    ProgressWindow& getProgressWindow() { return *progressWindow; }
    FirmwareUpdateWindow& getFirmwareUpdateWindow() { return *firmwareUpdateWindow; }
    FactoryResetWindow& getFactoryResetWindow() { return *factoryResetWindow; }
    SidebarPanel& getSidebar() { return *sidebar; }
    RightPanel& getRightPanel() { return *rightPanel; }

    void paint (juce::Graphics& g) override;
    /** A press on the darkened window (the busy overlay passes it on) brings the window that keeps
        the program busy back to the front, where its buttons can be reached. */
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The soft shadow on the seam between the sidebar and the right panel. It only paints:
        presses reach what lies under it (a selection handle, the start of a drag). */
    class Shadow : public juce::Component
    {
    public:
        Shadow();
        void paint (juce::Graphics& g) override;
    };

    /** What covers the window while no unit is connected: a picture, a request and the version. */
    class NoDevicesOverlay : public juce::Component
    {
    public:
        NoDevicesOverlay();
        void paint (juce::Graphics& g) override;

    private:
        std::unique_ptr<juce::Drawable> picture;
    };

private:
    void connectToServices();
    void selectedDeviceChanged (int id);
    void settingsDeviceChanged (int id);
    void selectedRecordingChanged (int index);
    void applyDeviceListRule();
    void exportStarted();
    void exportFinished (AudioExporter::State end);
    void showProgressWindow();
    void hideProgressWindow();
    void bringBusyWindowsToFront();
    void connectDialogs();

    // The progress window's looks while recordings are deleted, while an export runs, and after it.
    static ProgressLookAndFeel makeDeletingStyle();
    ProgressLookAndFeel makeRunningExportStyle();
    ProgressLookAndFeel makeFinishedExportStyle (AudioExporter::State end);

    AppCore& core;
    ZelkCorvaneSession& session;
    Property<bool>& busy;
    BusyWindows busyWindows{busy};

    // Children and windows, in order of creation; deleted in reverse.
    std::unique_ptr<SidebarPanel> sidebar;
    std::unique_ptr<RightPanel> rightPanel;
    std::unique_ptr<Shadow> shadow;
    std::unique_ptr<ProgressWindow> progressWindow;
    // They tell busyWindows when they come up and go.
    std::unique_ptr<FirmwareUpdateWindow> firmwareUpdateWindow;
    std::unique_ptr<FactoryResetWindow> factoryResetWindow;
    std::unique_ptr<NoDevicesOverlay> noDevicesOverlay;
    std::unique_ptr<FillComponent> busyOverlay;

    /** The unit the user chose (a press on its tile), as opposed to the lone unit the device-list
        rule picked itself; -1 for none. */
    int userChoice = -1;
    bool applyingDeviceListRule = false;

    // Last, so that they are undone before anything they reach goes.
    std::vector<ScopedConnection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
