/*
 * Lays out the sidebar from the selected unit id. With none (-1) the device list viewport fills
 * it; otherwise the viewport shrinks to one row scrolled to the selected tile, with the hint, the
 * recordings and the other-devices footer stacked below. The selected id's changing signal drops
 * the old slot's drive-path listener. Its changed signal updates visibility and, for a
 * transmitter, listens on the new slot's drive path. The session's device changes update
 * visibility and the hint's wording. Each drive path that reaches onMountPathChanged empties the
 * list and hands the path to the scanner's folder.
 */
#include "ui/devices/SidebarPanel.h"

#include "app/Palette.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "device/ZelkCorvaneSession.h"
#include "ui/widgets/ReadOnlyText.h"

SidebarPanel::SidebarPanel (ZelkCorvaneSession& deviceSession,
                            ZelkCorvaneContents& scanner,
                            Property<int>& selected,
                            Property<int>& settings,
                            Signal<int>& chosen)
    : session (deviceSession), contents (scanner), selectedDeviceId (selected),
      deviceList (session, selected, settings, chosen), otherDevices (session, selected), recordings (scanner)
{
    setOpaque (true);
    setUpReadOnlyText (hint, juce::Justification (juce::Justification::horizontallyCentred | juce::Justification::top));
    // Added hidden; updateHint decides when it shows.
    addChildComponent (hint);

    // False: deviceList is a member and must not be deleted by the viewport.
    viewport.setViewedComponent (&deviceList, false);
    addAndMakeVisible (viewport);
    addChildComponent (recordings);
    addChildComponent (otherDevices);

    selectedConnection = selectedDeviceId.changed.connectMethodScoped (this, &SidebarPanel::onSelectedDeviceChanged);
    selectingConnection = selectedDeviceId.changing.connectMethodScoped (this, &SidebarPanel::onSelectionChanging);
    devicesConnection = session.devicesChanged.connectScoped ([this] (bool) { updateHint(); });

    // Applies the selection already present, which no changed signal will report.
    onSelectedDeviceChanged (selectedDeviceId.get());
    lookAndFeelChanged();
}

SidebarPanel::~SidebarPanel()
{
    // The drive-path listener sits on a slot, so it is cut first with the others.
    drivePathConnection.reset();
    devicesConnection.reset();
    selectedConnection.reset();
    selectingConnection.reset();
    // deviceList is destroyed before the viewport, so the viewport is detached from it first.
    viewport.setViewedComponent (nullptr, false);
}

void SidebarPanel::onSelectionChanging (int)
{
    // Whatever the old id finds now (a unit that left gives its slot up), the listener is taken
    // off the slot it was put on.
    drivePathConnection.reset();
}

void SidebarPanel::onSelectedDeviceChanged (int id)
{
    updateHint();

    auto& slot = session.getDeviceSlot (id);

    // Only a transmitter gets a drive-path listener; for other ids none is attached.
    if (slot.type.get() != Vel2::DeviceKind::Transmitter)
        return;

    // The session asks the unit for its drive (nothing new when it already did).
    slot.massStorageState.set (MassStorageState::Mounted);
    drivePathConnection = slot.drivePath.changed.connectMethodScoped (this, &SidebarPanel::onMountPathChanged);
    // Scans the path already known, not only later changes.
    onMountPathChanged (slot.drivePath.get());
}

void SidebarPanel::onMountPathChanged (const juce::String& path)
{
    recordings.getRecordings().clear();
    // Shrinks the emptied rows at once, so the old drive's rows vanish before the scanner's new
    // list arrives.
    recordings.getRecordings().resized();
    // Also an unchanged path is scanned again: the drive's contents may have changed meanwhile.
    contents.folder.forceSet (path);
}

void SidebarPanel::updateHint()
{
    const auto selectedId = selectedDeviceId.get();
    const auto& slot = session.getDeviceSlot (selectedId);
    const auto ids = session.getOrderedDeviceIds();
    const auto isSelected = selectedId != -1;

    // The footer needs at least one unit besides the selected one.
    otherDevices.setVisible (isSelected && ids.size() > 1);
    recordings.setVisible (isSelected && slot.type.get() == Vel2::DeviceKind::Transmitter);
    // Scroll bars only in the full list; a selected tile sits alone in a pinned row.
    viewport.setScrollBarsShown (!isSelected, false, false, false);

    // The hint's wording depends on whether any connected unit is a transmitter at all.
    const auto anyTransmitter = std::any_of (
        ids.begin(),
        ids.end(),
        [this] (int id) { return session.getDeviceSlot (id).type.get() == Vel2::DeviceKind::Transmitter; });
    hint.setText (juce::translate (anyTransmitter ? "Please select a transmitter (TX) to view recordings"
                                                  : "Please connect a transmitter (TX) to view recordings"),
                  false);
    hint.setVisible (slot.type.get() == Vel2::DeviceKind::Receiver);
    // Visibility decides the layout, so it is redone here.
    resized();
}

void SidebarPanel::lookAndFeelChanged()
{
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, getColour (2));
    setReadOnlyTextColour (hint, getColour (0));
}

void SidebarPanel::paint (juce::Graphics& g)
{
    g.fillAll (getColour (21));
}

void SidebarPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto selectedId = selectedDeviceId.get();

    if (selectedId == -1)
    {
        viewport.setBounds (0, 0, w, h);
        return;
    }

    auto top = juce::jmin (h, DeviceListPanel::rowHeight);
    viewport.setBounds (0, 0, w, top);

    const auto ids = session.getOrderedDeviceIds();
    const auto found = std::find (ids.begin(), ids.end(), selectedId);
    // An id missing from the order falls back to the first row; the third unit gives k = 2 and
    // scrolls by two rows.
    const auto k = found == ids.end() ? 0 : (int) std::distance (ids.begin(), found);
    viewport.setViewPosition (0, DeviceListPanel::rowHeight * k);

    auto r = h - top;

    if (hint.isVisible())
    {
        // The hint takes up to footerHeight of what remains: with 50 left it takes all 50, and the
        // recordings get 0.
        const auto rows = juce::jmin (r, footerHeight);
        hint.setBounds (25, top, juce::jmax (0, w - 50), juce::jmax (0, rows));
        top += rows;
        r -= rows;
    }

    if (otherDevices.isVisible())
    {
        const auto rows = juce::jmin (r, footerHeight);
        // Pinned to the bottom of the remaining area, taken from the recordings' share.
        otherDevices.setBounds (0, top + r - rows, w, rows);
        r -= rows;
    }

    // The recordings fill what lies between the hint and the footer.
    recordings.setBounds (0, top, w, r);
}
