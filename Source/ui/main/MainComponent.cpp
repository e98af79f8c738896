/*
 * Builds the main window's content and turns service signals into selection rules, dialogs and
 * overlays. The constructor creates the children, wires every signal into `connections` through
 * connectToServices and connectDialogs, then scans the units and applies the device-list rule.
 * Four selection handlers keep the selected unit, its settings page and the selected recording
 * consistent. The device-list rule separates a unit the user pressed from one picked
 * automatically. Exports and deletions drive the progress window through showProgressWindow and
 * hideProgressWindow, which report to busyWindows; that flips the busy property, and the busy
 * overlay follows it.
 */
#include "ui/main/MainComponent.h"

#include "UiResources.h"
#include "app/AppCore.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "device/ZelkCorvaneSession.h"
#include "ui/dialogs/FactoryResetWindow.h"
#include "ui/dialogs/FirmwareUpdateWindow.h"
#include "ui/settings/RightPanel.h"
#include "ui/widgets/EmbeddedDrawable.h"

#include <algorithm>

namespace
{
constexpr int initialWidth = 860, initialHeight = 640;
// The sidebar's fixed width, clamped to the window width in resized(), and the width of the seam
// shadow.
constexpr int sidebarWidth = 276, shadowWidth = 6;

const juce::Colour busyShade (0x99000000);
const juce::Colour barBackground (0xffffffff), barForeground (0xff65c979), buttonText (0xffffffff);
const juce::Colour cancelButton (0xffc82a1d);

/** The title and colours that every look of the progress window shares. */
ProgressLookAndFeel makeProgressStyle (const char* title)
{
    // Base for the three progress looks; the setMessage, setBar and setButton helpers below each
    // add one optional part on top of it.
    ProgressLookAndFeel style;
    style.title = juce::translate (title);
    style.titleFont = makeFont (FontStyle::bold, 16.0f);
    style.titleColour = getColour (31);
    style.backgroundColour = getColour (34);
    return style;
}

void setMessage (ProgressLookAndFeel& style, const char* message)
{
    style.message = juce::translate (message);
    style.messageFont = makeFont (FontStyle::regular, 14.0f);
    style.messageColour = getColour (31);
}

void setBar (ProgressLookAndFeel& style)
{
    style.barBackgroundColour = barBackground;
    style.barForegroundColour = barForeground;
}

// The action is kept in the style and runs when its button is clicked.
void setButton (ProgressLookAndFeel& style, const char* text, juce::Colour colour, std::function<void()> action)
{
    style.showButton = true;
    style.buttonText = juce::translate (text);
    style.buttonTextColour = buttonText;
    style.buttonColour = colour;
    style.onButtonClick = std::move (action);
}
} // namespace

MainComponent::MainComponent (AppCore& appCore, ZelkCorvaneSession& deviceSession, Property<bool>& busyProperty)
    : core (appCore), session (deviceSession), busy (busyProperty)
{
    // The sidebar and right panel get references to the selection properties held here, so they
    // share one selection with this component.
    sidebar =
        std::make_unique<SidebarPanel> (session, *core.contents, selectedDeviceId, settingsDeviceId, deviceChosen);
    rightPanel = std::make_unique<RightPanel> (session,
                                               *core.player,
                                               *core.formatManager,
                                               settingsDeviceId,
                                               *core.exporter,
                                               selectedDeviceId,
                                               *core.contents,
                                               *core.diskFormatter,
                                               showFirmwareUpdate);
    shadow = std::make_unique<Shadow>();
    // The progress window is not added as a child; showProgressWindow puts it on the desktop when
    // needed.
    progressWindow = std::make_unique<ProgressWindow>();
    firmwareUpdateWindow = std::make_unique<FirmwareUpdateWindow> (
        *core.hidDevices, *core.factoryResetter, *core.firmwareUpdater, session);
    factoryResetWindow =
        std::make_unique<FactoryResetWindow> (*core.hidDevices, *core.factoryResetter, *core.firmwareUpdater, session);
    noDevicesOverlay = std::make_unique<NoDevicesOverlay>();
    busyOverlay = std::make_unique<FillComponent> (busyShade);
    setOpaque (true);

    addAndMakeVisible (*sidebar);
    addAndMakeVisible (*rightPanel);
    addAndMakeVisible (*shadow);
    // Hidden until needed; the busy overlay last, over everything.
    addChildComponent (*noDevicesOverlay);
    addChildComponent (*busyOverlay);
    // Presses on the busy overlay are also delivered to this component, where mouseDown tells them
    // apart by eventComponent.
    busyOverlay->addMouseListener (this, false);
    setSize (initialWidth, initialHeight);

    // The space bar reaches this component when nothing inside has the focus, or when the
    // focused child leaves it alone (a text field keeps it).
    setWantsKeyboardFocus (true);

    // Connected before the scan, so any change the scan reports already reaches the handlers.
    connectToServices();

    // Every connected unit passes the firmware test again, so that an update shows at start.
    session.scanDevices();
    // Run once directly as well, so the selection and the no-devices overlay match the list even
    // when the scan reported no change.
    applyDeviceListRule();
}

MainComponent::~MainComponent()
{
    // Connections go first so that no handler runs on a child being deleted. The children then go
    // in reverse order of creation.
    connections.clear();
    busyOverlay.reset();
    noDevicesOverlay.reset();
    factoryResetWindow.reset();
    firmwareUpdateWindow.reset();
    progressWindow.reset();
    shadow.reset();
    rightPanel.reset();
    sidebar.reset();
}

void MainComponent::connectToServices()
{
    auto& exporter = *core.exporter;
    auto& contents = *core.contents;

    // Any state change, whatever its value, shows the running-export look.
    connections.push_back (exporter.stateChanged.connectScoped ([this] (AudioExporter::State) { exportStarted(); }));
    connections.push_back (exporter.finished.connectMethodScoped (this, &MainComponent::exportFinished));
    connections.push_back (
        exporter.progress.changed.connectScoped ([this] (double value) { progressWindow->progress.set (value); }));
    connections.push_back (selectedDeviceId.changed.connectMethodScoped (this, &MainComponent::selectedDeviceChanged));
    connections.push_back (settingsDeviceId.changed.connectMethodScoped (this, &MainComponent::settingsDeviceChanged));
    // Records the press even when the unit was already selected.
    connections.push_back (deviceChosen.connectScoped ([this] (int id) { userChoice = id; }));
    connections.push_back (
        contents.selectedIndex.changed.connectMethodScoped (this, &MainComponent::selectedRecordingChanged));
    // The busy overlay's visibility follows the busy property.
    connections.push_back (busy.changed.connectScoped ([this] (bool isBusy) { busyOverlay->setVisible (isBusy); }));
    connections.push_back (session.devicesChanged.connectScoped ([this] (bool) { applyDeviceListRule(); }));
    connections.push_back (core.diskFormatter->started.connectScoped (
        [this] (Vel2DiskFormatter::State)
        {
            // The bar is reset to -1 before the deleting look shows.
            progressWindow->progress.set (-1.0);
            progressWindow->style.set (makeDeletingStyle());
            showProgressWindow();
        }));
    connections.push_back (
        core.diskFormatter->finished.connectScoped ([this] (Vel2DiskFormatter::State) { hideProgressWindow(); }));
    connectDialogs();
    // The flag's value is ignored; any update request opens the firmware dialog.
    connections.push_back (session.updateRequired.connectScoped ([this] (bool) { showFirmwareUpdate.emit (true); }));
}

void MainComponent::connectDialogs()
{
    connections.push_back (firmwareUpdateWindow->shown.changed.connectScoped (
        [this] (bool shown) { busyWindows.setShown (BusyWindows::firmwareUpdate, shown); }));
    connections.push_back (showFirmwareUpdate.connectScoped ([this] (bool) { firmwareUpdateWindow->show (this); }));
    // The device session leaves every unit alone while the factory reset is up.
    connections.push_back (factoryResetWindow->shown.changed.connectScoped (
        [this] (bool shown)
        {
            busyWindows.setShown (BusyWindows::factoryReset, shown);
            // Also suspends the session for as long as the reset dialog shows, and resumes it when
            // the dialog goes.
            session.suspended.set (shown);
        }));
}

void MainComponent::connectMenu (Signal<ZelkCorvaneMenuItem>& menuItems)
{
    connections.push_back (menuItems.connectScoped (
        [this] (ZelkCorvaneMenuItem item)
        {
            // Only the factory-reset item is handled; other menu items are ignored here.
            if (item == ZelkCorvaneMenuItem::FactoryReset)
                factoryResetWindow->show (this);
        }));
}

void MainComponent::selectedDeviceChanged (int id)
{
    // A change made by applyDeviceListRule is not counted as the user's choice, so an
    // automatically picked lone unit can still give way later.
    if (!applyingDeviceListRule)
        userChoice = id;

    const auto isReceiver = session.getDeviceSlot (id).type.get() == Vel2::DeviceKind::Receiver;
    // A receiver opens its settings page; a transmitter or no unit closes it. For example,
    // selecting receiver 3 sets settingsDeviceId to 3.
    settingsDeviceId.set (isReceiver ? id : -1);
    // Any unit change clears the recording selection.
    core.contents->selectedIndex.set (-1);
}

void MainComponent::settingsDeviceChanged (int id)
{
    // The settings page and a selected recording exclude each other: opening settings clears the
    // recording. Closing settings (-1) leaves the recording alone.
    if (id != -1)
        core.contents->selectedIndex.set (-1);
}

void MainComponent::selectedRecordingChanged (int index)
{
    core.player->file.set (core.contents->getSelectedRecording().path);

    // The mirror rule: choosing a recording closes the settings page. The check avoids setting
    // settingsDeviceId when it is already -1.
    if (index != -1 && settingsDeviceId.get() != -1)
        settingsDeviceId.set (-1);
}

void MainComponent::applyDeviceListRule()
{
    const auto ids = session.getOrderedDeviceIds();
    const auto isInUse = [&ids] (int id) { return std::find (ids.begin(), ids.end(), id) != ids.end(); };

    // A unit the user chose stays chosen, with its settings page, while it is in use: another
    // unit coming or going (a transmitter away for its drive long enough to count as unplugged,
    // and back) does not take the choice away. Its own slot stays while it is away for its drive.
    // The lone unit that the rule picked itself gives way when a second one comes.
    userChoice = isInUse (userChoice) ? userChoice : -1;

    // The settings page survives only while a user choice stands and its own unit is still listed.
    if (userChoice == -1 || !isInUse (settingsDeviceId.get()))
        settingsDeviceId.set (-1);

    // Raises the flag only while the selection is set, so selectedDeviceChanged does not store the
    // rule's pick as userChoice. The old value comes back at the end of the scope.
    const juce::ScopedValueSetter<bool> byTheRule (applyingDeviceListRule, true);
    selectedDeviceId.set (ids.size() == 1 ? ids.front() : userChoice);
    // The no-devices overlay covers the window exactly while the list is empty.
    noDevicesOverlay->setVisible (ids.empty());
}

void MainComponent::exportStarted()
{
    progressWindow->style.set (makeRunningExportStyle());
    showProgressWindow();
}

void MainComponent::exportFinished (AudioExporter::State end)
{
    // A finished export never shows the bar. A cancel closes the window; a success or failure
    // switches to the finished look with its Close button.
    progressWindow->showBar.set (false);

    if (end == AudioExporter::State::Cancelled)
        hideProgressWindow();
    else
        progressWindow->style.set (makeFinishedExportStyle (end));
}

void MainComponent::showProgressWindow()
{
    // Busy is set before the window appears, so the overlay darkens the main window at once.
    busyWindows.setShown (BusyWindows::progress, true);
    progressWindow->showBar.set (true);

    auto& window = *progressWindow;

    // Only a window that is not already up is added and centred on the active top-level window. A
    // repeated show just brings it to the front, for example an export starting while the window
    // is open.
    if (!(window.isOnDesktop() && window.isVisible()))
    {
        window.addToDesktop();
        window.centreAroundComponent (
            juce::TopLevelWindow::getActiveTopLevelWindow(), window.getWidth(), window.getHeight());
        window.setVisible (true);
    }

    window.toFront (true);
}

void MainComponent::bringBusyWindowsToFront()
{
    // Each of the three windows that is currently up is raised.
    for (juce::Component* window : std::initializer_list<juce::Component*>{
             progressWindow.get(), firmwareUpdateWindow.get(), factoryResetWindow.get()})
        if (window->isOnDesktop() && window->isVisible())
            window->toFront (true);
}

void MainComponent::hideProgressWindow()
{
    progressWindow->removeFromDesktop();
    // Busy is recomputed, so it stays set while a firmware or reset dialog is still up.
    busyWindows.setShown (BusyWindows::progress, false);
    progressWindow->showBar.set (false);
}

ProgressLookAndFeel MainComponent::makeDeletingStyle()
{
    // No button: a deletion cannot be cancelled from this window.
    auto style = makeProgressStyle ("Deleting recordings...");
    setMessage (style, "Please wait until finished");
    setBar (style);
    return style;
}

ProgressLookAndFeel MainComponent::makeRunningExportStyle()
{
    auto style = makeProgressStyle ("EXPORT_IN_PROGRESS");
    setBar (style);
    // Cancel only sets the exporter's flag. The window stays until the finished signal reports
    // Cancelled.
    setButton (style, "CANCEL", cancelButton, [this] { core.exporter->cancelRequested = true; });
    return style;
}

ProgressLookAndFeel MainComponent::makeFinishedExportStyle (AudioExporter::State end)
{
    auto style = makeProgressStyle ("EXPORT_IN_PROGRESS");
    // Any end other than Failed reads as complete. This look has no bar.
    setMessage (style, end == AudioExporter::State::Failed ? "EXPORT_ERROR" : "EXPORT_COMPLETE");
    setButton (style, "CLOSE", getColour (32), [this] { hideProgressWindow(); });
    return style;
}

std::unique_ptr<juce::Drawable> MainComponent::createDeviceBadge (const DeviceSlot& slot)
{
    switch (slot.type.get())
    {
        case Vel2::DeviceKind::Receiver:
            return loadDrawable (UiResources::badge_rx_svg, UiResources::badge_rx_svgSize);
        case Vel2::DeviceKind::Transmitter:
            return loadDrawable (UiResources::badge_tx_svg, UiResources::badge_tx_svgSize);
        case Vel2::DeviceKind::None:
            // Any kind without a badge falls through and returns null.
            break;
    }

    return nullptr;
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (getColour (22));
}

void MainComponent::mouseDown (const juce::MouseEvent& e)
{
    // Presses on this component itself are ignored; only those passed on from the busy overlay
    // count.
    if (e.eventComponent == busyOverlay.get())
        bringBusyWindowsToFront();
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Only a plain or meta space is handled. Shift, Ctrl or Alt leave the key to others by
    // returning false.
    if (key.getKeyCode() != juce::KeyPress::spaceKey || modifiers.isShiftDown() || modifiers.isCtrlDown() ||
        modifiers.isAltDown())
        return false;

    auto& player = *core.player;

    // Left to the framework when there is nothing to play.
    if (core.contents->selectedIndex.get() == -1 || player.file.get().isEmpty() || busy.get())
        return false;

    if (player.isRunning())
        player.pause();
    else
        player.play();

    return true;
}

void MainComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    noDevicesOverlay->setBounds (getLocalBounds());
    busyOverlay->setBounds (getLocalBounds());

    // Example: at w = 860 the sidebar is 276 wide, the right panel 584, and the shadow 6
    // overlapping the panel's left edge. At w = 200 the sidebar takes all 200, and the panel and
    // the shadow get width 0.
    const auto s = juce::jmin (w, sidebarWidth);
    sidebar->setBounds (0, 0, s, h);
    rightPanel->setBounds (s, 0, w - s, h);
    // Added after the right panel, so it paints over the panel's edge.
    shadow->setBounds (s, 0, juce::jmin (w - s, shadowWidth), h);
}

MainComponent::Shadow::Shadow()
{
    setInterceptsMouseClicks (false, false);
}

void MainComponent::Shadow::paint (juce::Graphics& g)
{
    // A horizontal gradient across the shadow's width, fading out towards the right panel.
    g.setGradientFill (juce::ColourGradient (
        juce::Colour (0x26000000), 0.0f, 0.0f, juce::Colour (0x00ffffff), (float) getWidth(), 0.0f, false));
    g.fillAll();
}

MainComponent::NoDevicesOverlay::NoDevicesOverlay()
    : picture (loadDrawable (UiResources::no_device_svg,
                             UiResources::no_device_svgSize,
                             juce::Colour (0xff000000),
                             juce::Colour (0xffeaeaea)))
{
    setOpaque (true);
}

void MainComponent::NoDevicesOverlay::paint (juce::Graphics& g)
{
    // Built once and reused for every paint.
    static const auto versionText = "v" + juce::String (ZC_APPLICATION_VERSION);

    g.fillAll (getColour (22));
    // The picture and the text below it use fixed coordinates, not scaled to the window size.
    picture->drawWithin (g, {329.0f, 188.0f, 202.0f, 201.0f}, juce::RectanglePlacement::centred, 1.0f);

    g.setFont (makeFont (FontStyle::bold, 14.0f));
    g.setColour (getColour (0));
    g.drawText (juce::translate ("NO_DEVICE_CONNECTED"), 0, 431, getWidth(), 21, juce::Justification::centred, true);

    // The version sits in the bottom-left corner, inset 15 horizontally and 10 vertically.
    const auto corner = getLocalBounds().reduced (15, 10);
    g.setFont (makeFont (FontStyle::regular, 13.0f));
    g.setColour (juce::Colour (0xff7a7a7a));
    g.drawText (versionText, corner, juce::Justification::bottomLeft, false);
}
