/*
 * Shows a transmitter's storage and lets the user pick compressed or uncompressed recording or
 * erase all recordings. When deviceId is about to change, the connections to the last slot are
 * dropped; once it has changed, the panel connects to the new slot. For a transmitter, any change
 * to its recording mode, mass-storage state, drive path, always-record flag or away flag calls
 * updateStatus, and so does a change in the session's devices. updateStatus works out the text,
 * the bar, busy and which controls are enabled in one pass, then lays the panel out again.
 * Deleting goes through a modal confirmation and ends in the disk formatter, while the mode is
 * written straight to the slot.
 */
#include "ui/settings/Vel2Storage.h"

#include "UiResources.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "device/Vel2DiskFormatter.h"
#include "device/ZelkCorvaneSession.h"
#include "platform/DriveSpace.h"
#include "ui/widgets/EmbeddedDrawable.h"

#include <cmath>

namespace
{
// Combo ids are the slot's uncompressedRecording value plus one: mode 0 shows as compressedId and
// mode 1 as uncompressedId.
constexpr int compressedId = 1, uncompressedId = 2;
// The alert's answer for its DELETE button; the cancel button answers 0.
constexpr int deleteAnswer = 1;
// barX and barWidth place the bar in resized and also centre the status text over it; rowTop is
// the gap above the first row.
constexpr int barX = 204, barWidth = 304, rowTop = 31;
const juce::Colour awaitedBarColour (0xff545454);

// The space query used when the constructor is given none.
Vel2Settings::Vel2Storage::Space askDriveSpace (const juce::File& drive)
{
    return {DriveSpace::getFreeBytes (drive), DriveSpace::getTotalBytes (drive)};
}

bool isTransmitter (const DeviceSlot& slot)
{
    return slot.hidId != -1 && slot.type.get() == Vel2::DeviceKind::Transmitter;
}

/** A transmitter that hears what is written: not one that is away (its drive found, the unit not yet back). */
bool isWritableTransmitter (const DeviceSlot& slot)
{
    return isTransmitter (slot) && !slot.away.get();
}

/** "18+ hours remaining": whole hours, with a "+" when part of an hour is left over. */
juce::String getRemainingText (juce::int64 freeBytes, bool uncompressed)
{
    const auto bytesPerSample = uncompressed ? Vel2Settings::Vel2Storage::uncompressedBytesPerSample
                                             : Vel2Settings::Vel2Storage::compressedBytesPerSample;
    // Hours left at 48000 samples per second. Uncompressed, an hour takes about 3.0522 × 48000 ×
    // 3600 ≈ 527.4 million bytes, so 1,000,000,000 free bytes give 1.896 hours and the text "1+
    // HOURS REMAINING"; exactly two hours' worth gives "2 HOURS REMAINING".
    const auto hours = (double) freeBytes / (bytesPerSample * 48000.0 * 60.0 * 60.0);
    const auto wholeHours = std::trunc (hours);
    return juce::String ((juce::int64) wholeHours) + (hours - wholeHours > 0.0 ? "+ " : " ") +
           juce::translate ("HOURS REMAINING");
}
} // namespace

Vel2Settings::Vel2Storage::Vel2Storage (ZelkCorvaneSession& deviceSession,
                                        Vel2DiskFormatter& diskFormatter,
                                        SpaceQuery spaceQuery)
    : session (deviceSession), formatter (diskFormatter),
      getSpace (spaceQuery != nullptr ? std::move (spaceQuery) : SpaceQuery (askDriveSpace)),
      overwriteIcon (loadDrawable (UiResources::overwrite_svg, UiResources::overwrite_svgSize))
{
    recordingLabel.setText (juce::translate ("RECORDING"), juce::dontSendNotification);
    recordingLabel.setFont (makeFont (FontStyle::bold, 14.0f));
    recordingLabel.setJustificationType (juce::Justification::right);

    // Item ids are fixed by mode, not by position, so showMode selects the right item even when
    // one is left out because its translated text is empty.
    for (auto [key, id] : {std::pair{"RECORDING_COMPRESSED", compressedId}, {"RECORDING_UNCOMPRESSED", uncompressedId}})
        if (const auto text = juce::translate (key); text.isNotEmpty())
            modeBox.addItem (text, id);

    modeBox.setJustificationType (juce::Justification::centredLeft);
    modeBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    modeBox.addListener (this);

    bar.setPercentageDisplay (false);

    statusLabel.setFont (makeFont (FontStyle::regular, 12.0f));
    statusLabel.setJustificationType (juce::Justification::centredBottom);
    statusLabel.setBorderSize ({});
    statusLabel.setInterceptsMouseClicks (false, false);

    // setImages keeps its own copy of the drawable, so this local icon may go out of scope when
    // the constructor ends.
    const auto deleteIcon = loadDrawable (UiResources::delete_svg, UiResources::delete_svgSize);
    deleteButton.setImages (deleteIcon.get());
    deleteButton.setEdgeIndent (3);
    deleteButton.setClickingTogglesState (false);
    deleteButton.addListener (this);

    addAndMakeVisible (recordingLabel);
    addAndMakeVisible (modeBox);
    addAndMakeVisible (bar);
    addAndMakeVisible (statusLabel);
    addAndMakeVisible (deleteButton);
    // Hidden until updateStatus finds the drive full.
    addChildComponent (*overwriteIcon);

    // changing fires before deviceId takes its new value and changed fires after it, so the old
    // slot's connections are gone before the new slot's are made.
    connections.push_back (deviceId.changing.connectScoped ([this] (int) { detach(); }));
    connections.push_back (deviceId.changed.connectMethodScoped (this, &Vel2Storage::attach));
    // A unit that leaves takes its drive with it: what it showed must not stay (busy above all).
    connections.push_back (session.devicesChanged.connectScoped ([this] (bool) { updateStatus(); }));
    // Gives the children their colours and a first state for the unit shown at construction;
    // deviceId starts at -1.
    lookAndFeelChanged();
    updateStatus();
}

Vel2Settings::Vel2Storage::~Vel2Storage()
{
    // The connections go first, so no signal can reach updateStatus while the children are being
    // destroyed.
    connections.clear();
    slotConnections.clear();
    deleteButton.removeListener (this);
    modeBox.removeListener (this);
}

void Vel2Settings::Vel2Storage::detach()
{
    slotConnections.clear();
}

void Vel2Settings::Vel2Storage::attach (int id)
{
    auto& slot = session.getDeviceSlot (id);

    // Only a transmitter's slot is watched; for any other unit no slot connection is made.
    if (isTransmitter (slot))
    {
        slotConnections.push_back (
            slot.uncompressedRecording.changed.connectMethodScoped (this, &Vel2Storage::showMode));

        slotConnections.push_back (
            slot.massStorageState.changed.connectScoped ([this] (MassStorageState) { updateStatus(); }));

        slotConnections.push_back (slot.drivePath.changed.connectScoped ([this] (juce::String) { updateStatus(); }));
        slotConnections.push_back (slot.alwaysRecord.changed.connectScoped ([this] (juce::uint8) { updateStatus(); }));
        slotConnections.push_back (slot.away.changed.connectScoped ([this] (bool) { updateStatus(); }));
        // Shows the mode at once; showMode also calls updateStatus, so the first status is shown
        // too.
        showMode (slot.uncompressedRecording.get());
        return;
    }

    // Whatever another unit (or none) shows, nothing of the last transmitter stays, busy included.
    updateStatus();
}

void Vel2Settings::Vel2Storage::showMode (juce::uint8 uncompressed)
{
    // Mode 0 selects id 1 and mode 1 selects id 2. dontSendNotification stops this from reaching
    // comboBoxChanged and writing the value back.
    modeBox.setSelectedId ((int) uncompressed + 1, juce::dontSendNotification);
    updateStatus();
}

void Vel2Settings::Vel2Storage::comboBoxChanged (juce::ComboBox*)
{
    // Writes to whichever unit is shown when the selection changes; id - 1 turns the item back
    // into the slot's 0 or 1.
    const auto id = modeBox.getSelectedId();
    auto& slot = session.getDeviceSlot (deviceId.get());

    // Only the two real choices are written; an empty selection is not a recording mode.
    if ((id == compressedId || id == uncompressedId) && isWritableTransmitter (slot))
        slot.uncompressedRecording.set ((juce::uint8) (id - 1));
}

void Vel2Settings::Vel2Storage::updateStatus()
{
    // Starts from the empty state (no text, bar at 0, nothing deletable) and fills it in only for
    // a transmitter, so any other case clears what the last unit showed.
    const auto& slot = session.getDeviceSlot (deviceId.get());

    juce::String text;
    auto barColour = getColour (18);
    auto barAlpha = 1.0f;
    auto value = 0.0;
    auto canDelete = false, noFreeSpace = false;

    if (isTransmitter (slot))
    {
        const auto state = slot.massStorageState.get();
        const auto& path = slot.drivePath.get();

        // A mounted drive with no path yet is still awaited. Value -1 marks this, which below sets
        // busy and disables the mode box.
        if (state == MassStorageState::Mounted && path.isEmpty())
        {
            text = juce::translate ("CALCULATING");
            barColour = awaitedBarColour;
            barAlpha = 0.25f;
            value = -1.0;
        }
        else if (state == MassStorageState::Mounted)
        {
            const auto space = getSpace (juce::File (path));

            // A drive whose size cannot be asked has unknown free space, not none.
            if (space.totalBytes > 0 && space.freeBytes <= 0)
            {
                text = juce::translate ("No free space. Oldest recordings will be overwritten");
                barColour = getColour (17);
                noFreeSpace = true;
            }
            else if (space.totalBytes > 0)
            {
                text = getRemainingText (space.freeBytes, slot.uncompressedRecording.get() != 0);
            }

            // The used fraction, never under minimumProgress: 95 free bytes of 100 gives 0.05,
            // shown as 0.09. When the size is unknown the bar rests at minimumProgress and the
            // text stays empty.
            value = space.totalBytes > 0 ? (double) (space.totalBytes - space.freeBytes) / (double) space.totalBytes
                                         : minimumProgress;
            value = juce::jmax (value, minimumProgress);
            // A mounted drive can be erased even when its size is unknown.
            canDelete = true;
        }
        else if (state == MassStorageState::Error)
        {
            text = juce::translate ("MOUNTING_MASS_STORAGE_ERROR");
        }
    }

    // A unit that is away (its drive found before the unit is back) takes no write.
    const auto writable = isWritableTransmitter (slot);
    statusLabel.setText (text, juce::dontSendNotification);
    // Deleting and changing the mode need a unit that hears writes. The mode box is also locked
    // while always-record is set and while the drive is awaited.
    deleteButton.setEnabled (canDelete && writable);
    overwriteIcon->setVisible (noFreeSpace);
    bar.setAlpha (barAlpha);
    bar.setColour (juce::ProgressBar::foregroundColourId, barColour);
    progress = value;
    // busy follows value, so it ends as soon as the shown slot is no longer an awaited
    // transmitter.
    busy.set (value == -1.0);
    modeBox.setEnabled (value != -1.0 && slot.alwaysRecord.get() == 0 && writable);
    // The status label's width comes from its text, so the panel is laid out again after each
    // update.
    resized();
}

void Vel2Settings::Vel2Storage::buttonClicked (juce::Button*)
{
    // Only the delete button is listened to, so any click here asks before deleting.
    confirmDeletion();
}

void Vel2Settings::Vel2Storage::confirmDeletion()
{
    // The unit asked about is the one shown now, whatever shows when the answer comes.
    const auto targetId = deviceId.get();

    auto alert = std::make_unique<juce::AlertWindow> (juce::translate ("DELETE_RECORDINGS_TITLE"),
                                                      juce::translate ("DELETE_RECORDINGS_MESSAGE"),
                                                      juce::MessageBoxIconType::NoIcon,
                                                      getParentComponent());
    // Only the DELETE button itself deletes: Escape, Return and closing the alert cancel.
    alert->addButton (juce::translate ("DELETE"), deleteAnswer);
    alert->addButton (juce::translate ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Ownership passes to the modal alert, which deletes itself when dismissed because
    // deleteWhenDismissed is true. The SafePointer drops the answer if this panel is gone by then.
    alert.release()->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safe = juce::Component::SafePointer<Vel2Storage> (this), targetId] (int answer)
            {
                if (answer == deleteAnswer && safe != nullptr)
                    safe->deleteRecordingsOf (targetId);
            }),
        true);
}

void Vel2Settings::Vel2Storage::deleteRecordingsOf (int targetId)
{
    // The unit may have left, or gone away, while the question was up: then nothing is erased.
    if (targetId == -1 || !isWritableTransmitter (session.getDeviceSlot (targetId)))
        return;

    // The formatter is given the unit's id first, then started.
    formatter.hidId.set (targetId);
    formatter.start();
}

void Vel2Settings::Vel2Storage::paint (juce::Graphics& g)
{
    g.fillAll (getColour (7));
    g.setColour (getColour (15));
    // A rounded frame one pixel larger on each side than the bar, painted behind it.
    g.fillRoundedRectangle (bar.getBounds().expanded (1).toFloat(), 14.0f);
}

void Vel2Settings::Vel2Storage::resized()
{
    auto area = getLocalBounds();
    const auto w = area.getWidth();

    // Fixed layout. The first row (label, a 13 px gap, the mode box) starts 31 px down and is 29
    // px high. After a 19 px gap comes the bar, 204 px in and 304 px wide, then 5 px, then the 28
    // px delete button, so y2 is 79. The label and box narrow when the panel is narrow.
    area.removeFromTop (rowTop);
    auto row1 = area.removeFromTop (29);
    recordingLabel.setBounds (row1.removeFromLeft (juce::jmin (w, 187)));
    row1.removeFromLeft (13);
    modeBox.setBounds (row1.removeFromLeft (juce::jmin (w - 200, 341)));

    area.removeFromTop (19);
    const auto y2 = area.getY();
    auto row2 = area.removeFromTop (28);
    row2.removeFromLeft (barX);
    bar.setBounds (row2.removeFromLeft (barWidth));
    // The 16 px overwrite icon sits at the bar's centre.
    overwriteIcon->setBounds (bar.getX() + (bar.getWidth() - 16) / 2, bar.getY() + (bar.getHeight() - 16) / 2, 16, 16);
    row2.removeFromLeft (5);
    deleteButton.setBounds (row2.removeFromLeft (28));

    const auto font = statusLabel.getFont();
    // The label is its text's width plus 20 px and centred on the bar. With 21 px or more below y2
    // it starts at y2; with less it moves up by half the shortfall, so 11 px left moves it up 5.
    const auto labelWidth = (int) std::ceil (font.getStringWidthFloat (statusLabel.getText())) + 20;
    const auto rest = getHeight() - y2;
    statusLabel.setBounds (
        barX + (bar.getWidth() - labelWidth) / 2, y2 + (juce::jmin (rest, 21) - 21) / 2, labelWidth, 21);
    repaint();
}

void Vel2Settings::Vel2Storage::lookAndFeelChanged()
{
    // Recolours the children from the palette; this runs from the constructor and again on each
    // look-and-feel change.
    recordingLabel.setColour (juce::Label::textColourId, getColour (0));
    statusLabel.setColour (juce::Label::textColourId, getColour (20));
    modeBox.setColour (juce::ComboBox::backgroundColourId, getColour (22));
    modeBox.setColour (juce::ComboBox::buttonColourId, getColour (32));
    modeBox.setColour (juce::ComboBox::arrowColourId, getColour (22));
    bar.setColour (juce::ProgressBar::backgroundColourId, getColour (16));
    deleteButton.setColour (juce::TextButton::buttonColourId, getColour (19));
}
