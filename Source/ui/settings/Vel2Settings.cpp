/*
 * Shows and edits one unit's settings as a row of captioned controls above a battery band, a
 * storage panel for transmitters and a clock band. A change of deviceId first detaches from the
 * old DeviceSlot and then attaches to the session's slot for the new id. On attach,
 * connectDisplays links each slot property to a show method that redraws its control. A click is
 * handled only by writing to the slot through getWritableSlot; the slot's change signal then
 * brings the value back through those show methods. The rows and the clock button are disabled
 * while the storage is busy or the unit is away.
 */
#include "ui/settings/Vel2Settings.h"

#include "UiResources.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "device/ZelkCorvaneSession.h"
#include "ui/settings/Vel2BatteryIndicator.h"
#include "ui/settings/Vel2FineGainButton.h"
#include "ui/settings/Vel2SettingsButton.h"
#include "ui/settings/Vel2Storage.h"
#include "ui/widgets/EmbeddedDrawable.h"
#include "ui/widgets/ReadOnlyText.h"
#include "ui/widgets/RecolouredImages.h"
#include "ui/widgets/TimeTexts.h"

#include <ctime>

namespace
{
using Kind = Vel2::DeviceKind;

/** A row's caption key, its caption's width, and the image scale its button starts with (0: the display sets it). */
struct RowInfo
{
    // A translation key, passed through juce::translate when the caption is filled.
    const char* caption;
    int captionWidth;
    float imageScale;
};

// Indexed by row number, as both the constructor and resized read it. A row whose scale is 0 keeps
// the button's own scale until a show method sets one; the row without a button never uses its
// scale.
constexpr std::array<RowInfo, Vel2Settings::numRows> rowInfo{{{"Auto Record", 97, 0.0f},
                                                              {"-6_DB_PAD", 97, 0.18f},
                                                              {"LEDS", 97, 0.0f},
                                                              {"Backlight", 107, 0.19f},
                                                              {"GAIN_MODE", 67, 0.19f},
                                                              {"Gain", 67, 0.2125f},
                                                              {"Gain", 67, 0.0f},
                                                              {"Mode", 67, 0.19f},
                                                              {"SAFETY_CHANNEL", 67, 0.19f},
                                                              {"BUTTON_MODE", 77, 0.19f}}};

// Controls are 56-pixel squares whose left edges are 78 apart, leaving 22 pixels between
// neighbours; resized uses this to centre the row.
constexpr int controlSize = 56, controlPitch = 78, controlTop = 19, captionTop = 73, captionHeight = 40;
// Heights of the bands that resized stacks from the top, with gap pixels before each band after
// the header.
constexpr int headerHeight = 112, gap = 7, batteryHeight = 41, storageHeight = 137, clockHeight = 64;
// The battery and clock values start at valueLeft, to the right of headings at most 192 wide. The
// clock button's left edge is 71 pixels in from the right.
constexpr int headingWidth = 192, valueLeft = 205, clockButtonSize = 28, clockButtonInset = 71;

// A unit whose clock was never set counts up from 0: any reading within 1970 on its own clock.
constexpr juce::uint32 unsetClockEnd = 365u * 24u * 3600u;

// Transparent. It clears the captions' backgrounds and outlines, and setIcons passes it as the
// recolour of every state.
const juce::Colour noColour (0x00000000);
const juce::Colour iconGrey (0xff848484), outputGrey (0xff767676), ink (0xff000000);
const juce::Colour markerGreen (0xff498f37);

/** Gives a button icons whose colours are final: the state images are the icons themselves. */
void setIcons (juce::DrawableButton& button,
               std::unique_ptr<juce::Drawable> normalIcon,
               std::unique_ptr<juce::Drawable> onIcon = nullptr)
{
    setRecolouredImages (button, std::move (normalIcon), std::move (onIcon), noColour, noColour, noColour);
}

// Toggles a 0/1 device value: 0 gives 1, and any other value, 2 included, gives 0.
template <typename Value>
juce::uint8 flipped (Value value)
{
    return value == 0 ? 1 : 0;
}
} // namespace

Vel2Settings::Vel2Settings (ZelkCorvaneSession& deviceSession, Vel2DiskFormatter& formatter) : session (deviceSession)
{
    // Every row gets a caption. Each row but the fine gain row gets a Vel2SettingsButton, so
    // buttons[fineGainRow] stays null and getControl returns the stepper for that row.
    for (size_t row = 0; row < numRows; ++row)
    {
        captions[row] = std::make_unique<juce::TextEditor>();

        if (row != fineGainRow)
        {
            buttons[row] = std::make_unique<Vel2SettingsButton>();

            if (rowInfo[row].imageScale > 0.0f)
                buttons[row]->imageScale.set (rowInfo[row].imageScale);
        }
    }

    fineGain = std::make_unique<Vel2FineGainButton>();
    batteryIndicator = std::make_unique<Vel2BatteryIndicator>();
    storage = std::make_unique<Vel2Storage> (session, formatter);
    setClockButton = std::make_unique<ColouredDrawableButton>();
    setClockButton->imageScale.set (0.28f);

    addAndMakeVisible (headerFill);
    addAndMakeVisible (batteryFill);
    addAndMakeVisible (clockFill);

    for (size_t row = 0; row < numRows; ++row)
    {
        auto& caption = *captions[row];
        caption.setReadOnly (true);
        // A read-only multi-line editor with word wrap lets a long translated caption break over
        // lines within its captionWidth.
        caption.setMultiLine (true, true);
        caption.setJustification (juce::Justification::centredTop);
        caption.setFont (makeFont (FontStyle::regular, 11.0f));
        caption.setText (juce::translate (rowInfo[row].caption), false);
        // setFont only affects text added after it, so the font is applied again to the text just
        // set.
        caption.applyFontToAllText (makeFont (FontStyle::regular, 11.0f));

        for (auto id : {juce::TextEditor::backgroundColourId,
                        juce::TextEditor::outlineColourId,
                        juce::TextEditor::focusedOutlineColourId,
                        juce::TextEditor::shadowColourId,
                        juce::TextEditor::highlightColourId})
            caption.setColour (id, noColour);

        caption.setCaretVisible (false);

        // Only the button mode row, which both kinds have, starts visible; showVisibleRows sets
        // the others once a unit is attached.
        const auto visible = row == buttonModeRow;
        caption.setVisible (visible);
        getControl ((Row) row).setVisible (visible);
        addChildComponent (caption);
        addChildComponent (getControl ((Row) row));

        if (buttons[row] != nullptr)
            buttons[row]->addListener (this);
    }

    setUpLabel (batteryLabel, juce::translate ("Battery"), FontStyle::bold, 14.0f, juce::Justification::right);
    setUpLabel (clockLabel, juce::translate ("CLOCK"), FontStyle::bold, 14.0f, juce::Justification::right);
    setUpLabel (deviceTimeLabel, juce::translate ("DEVICE_TIME"), FontStyle::regular, 14.0f, juce::Justification::left);
    setUpLabel (clockValue, {}, FontStyle::regular, 14.0f, juce::Justification::left);
    setClockButton->addListener (this);

    for (auto* child : std::initializer_list<juce::Component*>{
             &batteryLabel, batteryIndicator.get(), &clockLabel, &deviceTimeLabel, &clockValue, setClockButton.get()})
        addAndMakeVisible (child);

    addChildComponent (*storage);

    // changing fires before the id changes and detaches from the old slot; changed then attaches
    // to the new one. This way the old slot's connections are gone before the new ones are made.
    connections.push_back (deviceId.changing.connectScoped ([this] (int) { detach(); }));
    connections.push_back (deviceId.changed.connectMethodScoped (this, &Vel2Settings::attach));
    connections.push_back (storage->busy.changed.connectScoped ([this] (bool) { updateRowsEnabled(); }));
    // The stepper is not a Button, so its value change takes the place of a click: it writes the
    // step to the slot, if the slot is writable.
    connections.push_back (fineGain->value.changed.connectScoped (
        [this] (Vel2::OutputFineGain value)
        {
            if (auto* shown = getWritableSlot())
                shown->outputFineGain.set (value);
        }));
    // The storage panel follows the same id through the binding.
    storage->deviceId.bindTo (deviceId);

    lookAndFeelChanged();
}

Vel2Settings::~Vel2Settings()
{
    // The binding and all connections are dropped before the members they call into are destroyed.
    storage->deviceId.unbind();
    connections.clear();
    slotConnections.clear();
    setClockButton->removeListener (this);

    for (auto& button : buttons)
        if (button != nullptr)
            button->removeListener (this);
}

// Maps a row to its control: the fine gain stepper for fineGainRow, otherwise that row's button.
juce::Component& Vel2Settings::getControl (Row row)
{
    if (row == fineGainRow)
        return *fineGain;

    return *buttons[(size_t) row];
}

juce::Button& Vel2Settings::getSetClockButton()
{
    return *setClockButton;
}

DeviceSlot* Vel2Settings::getWritableSlot() const
{
    // No unit shown, or the unit has gone: a write would land in the slot every unknown id shares.
    // A unit that is away would not hear it, and take its own value back on its return.
    if (deviceId.get() == -1 || slot == nullptr || slot->hidId != deviceId.get() || slot->away.get())
        return nullptr;

    return slot;
}

//==============================================================================
void Vel2Settings::detach()
{
    // Dropping the connections first keeps the old slot from calling the show methods once slot is
    // null.
    slotConnections.clear();
    slot = nullptr;
    updateRowsEnabled();
}

void Vel2Settings::attach (int id)
{
    auto& shown = session.getDeviceSlot (id);

    // A slot with hidId -1 is the one that unknown ids share. The page then stays detached, with
    // slot null as detach left it.
    if (shown.hidId == -1)
        return;

    slot = &shown;
    // Displays are linked before the show calls, so any change arriving from here on redraws its
    // control.
    connectDisplays (shown);

    if (shown.type.get() == Kind::Transmitter)
    {
        // Showing a transmitter requests its drive be mounted by setting massStorageState, unless
        // it already reads Mounted.
        if (shown.massStorageState.get() != MassStorageState::Mounted)
            shown.massStorageState.set (MassStorageState::Mounted);

        showPad();
        showLeds();
        showAutoRecord();
    }
    else if (shown.type.get() == Kind::Receiver)
    {
        showBacklight();
        showGainMode();
        showCoarseGain();
        // The fine gain has no show method: the stepper's value is set directly and the stepper
        // redraws itself.
        fineGain->value.set (shown.outputFineGain.get());
        showOutputMode();
    }

    batteryIndicator->battery.set (shown.battery.get());
    showClock();
    showButtonMode();
    // Visibility is decided only now that slot is set, since showVisibleRows and showGainRows read
    // slot->type without a null check.
    showVisibleRows();
    updateRowsEnabled();
    // Transmitters get transmitterHeight, with room for the storage panel. resized is called
    // explicitly because setSize does nothing when the size is unchanged, yet the visible rows may
    // have changed.
    setSize (panelWidth, shown.type.get() == Kind::Transmitter ? transmitterHeight : otherHeight);
    resized();
}

void Vel2Settings::connectDisplays (DeviceSlot& shown)
{
    // Connects a property's change signal to a show method. The handler's argument type comes from
    // the property's get(), so it matches the signal. The value itself is ignored, since each show
    // method reads slot.
    const auto display = [this] (auto& property, auto method)
    {
        using Value = std::decay_t<decltype (property.get())>;
        slotConnections.push_back (property.changed.connectScoped ([this, method] (Value) { (this->*method)(); }));
    };

    // Going away or coming back changes whether the rows are enabled.
    slotConnections.push_back (shown.away.changed.connectScoped ([this] (bool) { updateRowsEnabled(); }));
    slotConnections.push_back (
        shown.battery.changed.connectScoped ([this] (juce::uint8 level) { batteryIndicator->battery.set (level); }));
    display (shown.clock, &Vel2Settings::showClock);
    display (shown.markerButton, &Vel2Settings::showButtonMode);

    if (shown.type.get() == Kind::Transmitter)
    {
        // The auto record text depends on both recording and alwaysRecord, so a change of either
        // redraws it.
        display (shown.recording, &Vel2Settings::showAutoRecord);
        display (shown.alwaysRecord, &Vel2Settings::showAutoRecord);
        display (shown.padOff, &Vel2Settings::showPad);
        display (shown.ledsBrightness, &Vel2Settings::showLeds);
        // buttonNone also feeds the button mode display, which only transmitters use it for.
        display (shown.buttonNone, &Vel2Settings::showButtonMode);
    }
    else if (shown.type.get() == Kind::Receiver)
    {
        display (shown.backlight, &Vel2Settings::showBacklight);
        display (shown.outputGainMode, &Vel2Settings::showGainMode);
        display (shown.outputCoarseGain, &Vel2Settings::showCoarseGain);
        display (shown.mergedOutput, &Vel2Settings::showOutputMode);
        display (shown.safetyChannel, &Vel2Settings::showSafetyChannel);
        // The fine gain value goes straight to the stepper, as in attach.
        slotConnections.push_back (shown.outputFineGain.changed.connectScoped ([this] (Vel2::OutputFineGain value)
                                                                               { fineGain->value.set (value); }));
    }
}

bool Vel2Settings::canChangeSettings() const
{
    // While the drive is awaited, or found with the unit not yet back, a write would be lost
    // (and shown until the unit's own value returns).
    return !storage->busy.get() && !(slot != nullptr && slot->away.get());
}

void Vel2Settings::updateRowsEnabled()
{
    // Every row and the clock button share one enabled state; the safety channel then narrows it.
    const auto enabled = canChangeSettings();

    for (size_t row = 0; row < numRows; ++row)
    {
        captions[row]->setEnabled (enabled);
        getControl ((Row) row).setEnabled (enabled);
    }

    setClockButton->setEnabled (enabled);

    // The safety channel stays off limits in split mode whatever else becomes usable.
    if (slot != nullptr && slot->type.get() == Kind::Receiver)
        showSafetyChannel();
}

void Vel2Settings::showVisibleRows()
{
    // Needs a non-null slot: attach calls it only after setting one.
    const auto kind = slot->type.get();
    const auto isTransmitter = kind == Kind::Transmitter, isReceiver = kind == Kind::Receiver;

    for (auto row : {autoRecordRow, padRow, ledsRow})
    {
        captions[(size_t) row]->setVisible (isTransmitter);
        getControl (row).setVisible (isTransmitter);
    }

    for (auto row : {backlightRow, gainModeRow, outputModeRow, safetyChannelRow})
    {
        captions[(size_t) row]->setVisible (isReceiver);
        getControl (row).setVisible (isReceiver);
    }

    // Only a transmitter shows the storage panel, which resized then lays out between the battery
    // and clock bands.
    storage->setVisible (isTransmitter);
    showGainRows();
}

void Vel2Settings::showGainRows()
{
    const auto isReceiver = slot->type.get() == Kind::Receiver;
    const auto mode = slot->outputGainMode.get();

    // A receiver shows the coarse row in Coarse mode and the fine row in Fine mode; any other kind
    // shows neither.
    captions[coarseGainRow]->setVisible (isReceiver && mode == Vel2::OutputGainMode::Coarse);
    buttons[coarseGainRow]->setVisible (isReceiver && mode == Vel2::OutputGainMode::Coarse);
    captions[fineGainRow]->setVisible (isReceiver && mode == Vel2::OutputGainMode::Fine);
    fineGain->setVisible (isReceiver && mode == Vel2::OutputGainMode::Fine);
}

//==============================================================================
void Vel2Settings::showAutoRecord()
{
    auto& button = *buttons[autoRecordRow];
    const auto on = slot->recording.get() != 0;
    button.setToggleState (on, juce::dontSendNotification);
    // recording 0 reads Off; otherwise alwaysRecord 1 reads ALWAYS and 0 reads BACKUP. A recording
    // unit gets the larger 0.21 scale for its on icon.
    button.setButtonText (juce::translate (!on ? "Off" : slot->alwaysRecord.get() != 0 ? "ALWAYS" : "BACKUP"));
    button.imageScale.set (on ? 0.21f : 0.19f);
}

void Vel2Settings::showPad()
{
    auto& button = *buttons[padRow];
    // padOff 0 means the pad is on.
    const auto on = slot->padOff.get() == 0;
    button.setToggleState (on, juce::dontSendNotification);
    button.setButtonText (juce::translate (on ? "On" : "Off"));
}

void Vel2Settings::showLeds()
{
    auto& button = *buttons[ledsRow];
    const auto brightness = slot->ledsBrightness.get();

    // Only Bright and Mid have an icon; any other value clears the text and sets the image scale
    // to 0.
    if (brightness != Vel2::LEDsBrightnessType::Bright && brightness != Vel2::LEDsBrightnessType::Mid)
    {
        button.setButtonText ({});
        button.imageScale.set (0.0f);
        return;
    }

    const auto bright = brightness == Vel2::LEDsBrightnessType::Bright;
    // Mid draws the same icon at about half opacity, alpha 0x7f of 0xff.
    const auto colour = bright ? getColour (17) : getColour (17).withAlpha ((juce::uint8) 0x7f);
    setIcons (button, loadDrawable (UiResources::brightness_svg, UiResources::brightness_svgSize, iconGrey, colour));
    button.setButtonText (juce::translate (bright ? "LEDS_BRIGHT" : "LEDS_MID"));
    button.imageScale.set (0.19f);
}

void Vel2Settings::showBacklight()
{
    auto& button = *buttons[backlightRow];
    const auto on = slot->backlight.get() != 0;
    button.setToggleState (on, juce::dontSendNotification);
    button.setButtonText (juce::translate (on ? "On" : "Off"));
}

void Vel2Settings::showGainMode()
{
    auto& button = *buttons[gainModeRow];
    const auto fine = slot->outputGainMode.get() == Vel2::OutputGainMode::Fine;
    button.setToggleState (fine, juce::dontSendNotification);
    button.setButtonText (juce::translate (fine ? "FINE" : "COARSE"));
    showGainRows();
    // Switching mode swaps the coarse and fine rows, so the layout is redone.
    resized();
}

void Vel2Settings::showCoarseGain()
{
    struct Step
    {
        const char* text;
        const char* icon;
        int iconSize;
    };

    static const std::array<Step, 3> steps{{{"Low", UiResources::gain_bars_1_svg, UiResources::gain_bars_1_svgSize},
                                            {"Mid", UiResources::gain_bars_2_svg, UiResources::gain_bars_2_svgSize},
                                            {"High", UiResources::gain_bars_3_svg, UiResources::gain_bars_3_svgSize}}};

    auto& button = *buttons[coarseGainRow];
    // The enum value indexes steps directly: 0 Low, 1 Mid, 2 High. Anything outside that clears
    // only the text and keeps the last icon.
    const auto index = (int) slot->outputCoarseGain.get();

    if (index < 0 || index >= (int) steps.size())
    {
        button.setButtonText ({});
        return;
    }

    const auto& step = steps[(size_t) index];
    // A new icon drawable is loaded each time, since the icon differs by step.
    setIcons (button, loadDrawable (step.icon, step.iconSize, iconGrey, getColour (17)));
    button.setButtonText (juce::translate (step.text));
}

void Vel2Settings::showOutputMode()
{
    auto& button = *buttons[outputModeRow];
    const auto merged = slot->mergedOutput.get() != 0;
    button.setToggleState (merged, juce::dontSendNotification);
    button.setButtonText (juce::translate (merged ? "MERGED" : "SPLIT"));
    // The safety channel is usable only when merged, so it is redrawn along with the output mode.
    showSafetyChannel();
}

void Vel2Settings::showSafetyChannel()
{
    auto& button = *buttons[safetyChannelRow];
    // Only a value of 1 counts as merged here. In split mode the button reads Off and is disabled
    // whatever canChangeSettings says, and its caption is dimmed to half opacity; the stored
    // safetyChannel is left as it is.
    const auto merged = slot->mergedOutput.get() == 1;
    const auto on = slot->safetyChannel.get() == 1 && merged;
    button.setToggleState (on, juce::dontSendNotification);
    button.setButtonText (juce::translate (on ? "On" : "Off"));
    button.setEnabled (merged && canChangeSettings());
    captions[safetyChannelRow]->setAlpha (merged ? 1.0f : 0.5f);
}

void Vel2Settings::showButtonMode()
{
    auto& button = *buttons[buttonModeRow];
    const auto kind = slot->type.get();

    // A set marker button wins over the kind. Otherwise a receiver shows the backlight, and a
    // transmitter shows None when buttonNone is set, else MUTE; any other kind shows no text.
    if (slot->markerButton.get() != 0)
    {
        setIcons (button,
                  loadDrawable (UiResources::marker_flag_svg, UiResources::marker_flag_svgSize, ink, markerGreen));
        button.setButtonText (juce::translate ("MARKER"));
    }
    else if (kind == Kind::Receiver)
    {
        setIcons (button, loadDrawable (UiResources::backlight_svg, UiResources::backlight_svgSize));
        button.setButtonText (juce::translate ("Backlight"));
    }
    else if (kind == Kind::Transmitter && slot->buttonNone.get() != 0)
    {
        setIcons (button, loadDrawable (UiResources::button_none_svg, UiResources::button_none_svgSize, ink, iconGrey));
        button.setButtonText (juce::translate ("None"));
    }
    else if (kind == Kind::Transmitter)
    {
        setIcons (button, loadDrawable (UiResources::mute_mic_svg, UiResources::mute_mic_svgSize, ink, iconGrey));
        button.setButtonText (juce::translate ("MUTE"));
    }
    else
    {
        button.setButtonText ({});
    }
}

void Vel2Settings::showClock()
{
    // An unset clock shows no date, as a recording without a creation time does: from its first
    // reading of 0 on and in every time zone, never a 1970 date.
    const auto localSeconds = slot->clock.get();
    // The session converts the unit's local clock reading to UTC using the current time;
    // juce::Time takes milliseconds.
    const auto utcSeconds = ZelkCorvaneSession::toUtcSeconds (localSeconds, std::time (nullptr));
    // A reading of 1,000 is below 365 * 24 * 3600 = 31,536,000 and shows empty text; any reading
    // from that value on is formatted as a date.
    clockValue.setText (localSeconds < unsetClockEnd ? juce::String()
                                                     : formatDateTime (juce::Time (utcSeconds * 1000), true, true),
                        juce::dontSendNotification);
}

//==============================================================================
void Vel2Settings::buttonClicked (juce::Button* button)
{
    // Nothing is written without a writable slot, so clicks with no unit, a gone unit or an away
    // unit are dropped.
    auto* shown = getWritableSlot();

    if (shown == nullptr)
        return;

    if (button == setClockButton.get())
    {
        // Sets the unit's clock to now, converted by the session into the unit's local clock form.
        shown->clock.set (ZelkCorvaneSession::toLocalClock (std::time (nullptr)));
        return;
    }

    for (size_t row = 0; row < numRows; ++row)
        if (button == buttons[row].get())
            clickRow ((Row) row, *shown);
}

void Vel2Settings::clickRow (Row row, DeviceSlot& shown)
{
    switch (row)
    {
        case autoRecordRow:
            clickAutoRecord (shown);
            break;
        case padRow:
            shown.padOff.set (flipped (shown.padOff.get()));
            break;
        case ledsRow:
            // Any value but Bright becomes Bright, so an unknown brightness is brought back to
            // Bright.
            shown.ledsBrightness.set (shown.ledsBrightness.get() == Vel2::LEDsBrightnessType::Bright
                                          ? Vel2::LEDsBrightnessType::Mid
                                          : Vel2::LEDsBrightnessType::Bright);
            break;
        case backlightRow:
            shown.backlight.set (flipped (shown.backlight.get()));
            break;
        case gainModeRow:
            // Any mode but Coarse, Fine included, becomes Coarse.
            shown.outputGainMode.set (shown.outputGainMode.get() == Vel2::OutputGainMode::Coarse
                                          ? Vel2::OutputGainMode::Fine
                                          : Vel2::OutputGainMode::Coarse);
            break;
        case coarseGainRow:
            clickCoarseGain (shown);
            break;
        case outputModeRow:
            shown.mergedOutput.set (flipped (shown.mergedOutput.get()));
            break;
        case safetyChannelRow:
            shown.safetyChannel.set (flipped (shown.safetyChannel.get()));
            break;
        case buttonModeRow:
            clickButtonMode (shown);
            break;
        // The stepper is not a listened Button and numRows is not a row, so both do nothing.
        case fineGainRow:
        case numRows:
            break;
    }
}

void Vel2Settings::clickAutoRecord (DeviceSlot& shown)
{
    // Off -> ALWAYS -> BACKUP -> Off; the second write goes by the value before the first.
    const auto wasRecording = shown.recording.get();
    // Traced as (recording, alwaysRecord): Off (0, any) writes 1 then 1, giving ALWAYS. ALWAYS (1,
    // 1) writes 1 then 0, giving BACKUP. BACKUP (1, 0) writes 0 then 0, giving Off.
    shown.recording.set (wasRecording == 0 || shown.alwaysRecord.get() == 1 ? 1 : 0);
    shown.alwaysRecord.set (wasRecording == 0 ? 1 : 0);
}

void Vel2Settings::clickButtonMode (DeviceSlot& shown)
{
    const auto kind = shown.type.get();
    const auto wasMarker = shown.markerButton.get();

    if (kind == Kind::Receiver)
    {
        // A receiver only toggles between marker and backlight.
        shown.markerButton.set (flipped (wasMarker));
    }
    else if (kind == Kind::Transmitter)
    {
        // None -> MARKER -> MUTE -> None; the second write goes by the value before the first.
        shown.markerButton.set (wasMarker == 0 && shown.buttonNone.get() == 1 ? 1 : 0);
        // Traced as (markerButton, buttonNone): None (0, 1) becomes (1, 1), shown as MARKER since
        // the marker wins. MARKER (1, any) becomes (0, 0), MUTE. MUTE (0, 0) becomes (0, 1), None.
        shown.buttonNone.set (wasMarker == 0 ? 1 : 0);
    }
}

void Vel2Settings::clickCoarseGain (DeviceSlot& shown)
{
    // Low, Mid and High cycle in that order; any other value is left unchanged.
    switch (shown.outputCoarseGain.get())
    {
        case Vel2::OutputCoarseGain::Low:
            shown.outputCoarseGain.set (Vel2::OutputCoarseGain::Mid);
            break;
        case Vel2::OutputCoarseGain::Mid:
            shown.outputCoarseGain.set (Vel2::OutputCoarseGain::High);
            break;
        case Vel2::OutputCoarseGain::High:
            shown.outputCoarseGain.set (Vel2::OutputCoarseGain::Low);
            break;
    }
}

//==============================================================================
void Vel2Settings::lookAndFeelChanged()
{
    // The fine gain row has no button and is skipped.
    for (size_t row = 0; row < numRows; ++row)
        if (buttons[row] != nullptr)
            buttons[row]->setColours (getColour (7), getColour (7), getColour (15), getColour (7));

    setIcons (*buttons[autoRecordRow],
              loadDrawable (UiResources::record_off_svg, UiResources::record_off_svgSize),
              loadDrawable (UiResources::record_on_svg, UiResources::record_on_svgSize, iconGrey, getColour (19)));
    setRecolouredImages (*buttons[padRow],
                         loadDrawable (UiResources::pad_off_svg, UiResources::pad_off_svgSize),
                         loadDrawable (UiResources::pad_on_svg, UiResources::pad_on_svgSize),
                         getColour (15),
                         getColour (17),
                         noColour);
    setIcons (*buttons[backlightRow],
              loadDrawable (UiResources::backlight_dim_svg, UiResources::backlight_dim_svgSize),
              loadDrawable (UiResources::backlight_svg, UiResources::backlight_svgSize, iconGrey, getColour (17)));
    setRecolouredImages (*buttons[gainModeRow],
                         loadDrawable (UiResources::gain_coarse_svg, UiResources::gain_coarse_svgSize),
                         loadDrawable (UiResources::gain_fine_svg, UiResources::gain_fine_svgSize),
                         getColour (17),
                         getColour (17),
                         noColour);
    setIcons (
        *buttons[outputModeRow],
        loadDrawable (UiResources::output_split_svg, UiResources::output_split_svgSize, outputGrey, getColour (17)),
        loadDrawable (UiResources::output_merged_svg, UiResources::output_merged_svgSize, outputGrey, getColour (17)));
    setRecolouredImages (*buttons[safetyChannelRow],
                         loadDrawable (UiResources::safety_svg, UiResources::safety_svgSize),
                         loadDrawable (UiResources::safety_svg, UiResources::safety_svgSize),
                         iconGrey,
                         getColour (17),
                         noColour);

    for (auto& caption : captions)
    {
        caption->setColour (juce::TextEditor::textColourId, getColour (0));
        caption->setColour (juce::TextEditor::highlightedTextColourId, getColour (0));
        caption->applyColourToAllText (getColour (0));
    }

    for (auto* fill : {&headerFill, &batteryFill, &clockFill})
        fill->colour.set (getColour (7));

    for (auto* label : {&batteryLabel, &clockLabel, &deviceTimeLabel, &clockValue})
        label->setColour (juce::Label::textColourId, getColour (0));

    // The clock button draws a white icon on a face 40% darker than the bands' colour.
    const juce::Colour white (0xffffffff);
    const auto clockFace = getColour (7).darker (0.4f);
    setRecolouredImages (*setClockButton,
                         loadDrawable (UiResources::clock_svg, UiResources::clock_svgSize),
                         loadDrawable (UiResources::clock_svg, UiResources::clock_svgSize),
                         white,
                         white,
                         noColour);
    setClockButton->setColours (clockFace, clockFace, clockFace, getColour (7));

    // The icons that follow the unit's values take the new colours too.
    if (slot != nullptr)
    {
        showLeds();
        showButtonMode();

        // Only a receiver has a coarse gain value to show.
        if (slot->type.get() == Kind::Receiver)
            showCoarseGain();
    }
}

void Vel2Settings::resized()
{
    auto area = getLocalBounds();
    const auto w = area.getWidth();

    headerFill.setBounds (area.removeFromTop (headerHeight));

    // Only the controls visible now take a place, so the row closes up around hidden ones.
    std::vector<Row> shownRows;

    for (size_t row = 0; row < numRows; ++row)
        if (getControl ((Row) row).isVisible())
            shownRows.push_back ((Row) row);

    // Centres the row: n controls span (n - 1) * 78 + 56 = n * 78 - 22 pixels. Example: a width of
    // 500 with 4 rows gives x = (500 - 312 + 22) / 2 = 105, and the row ends at 105 + 290 = 395,
    // which is 105 from the right.
    auto x = (w - (int) shownRows.size() * controlPitch + 22) / 2;

    for (auto row : shownRows)
    {
        const auto captionWidth = rowInfo[(size_t) row].captionWidth;
        getControl (row).setBounds (x, controlTop, controlSize, controlSize);
        // Each caption, at its own width, is centred under its 56-pixel control; 28 is half the
        // control.
        captions[(size_t) row]->setBounds (x - captionWidth / 2 + 28, captionTop, captionWidth, captionHeight);
        x += controlPitch;
    }

    area.removeFromTop (gap);
    auto battery = area.removeFromTop (batteryHeight);
    batteryFill.setBounds (battery);
    // The battery heading is headingWidth wide, or less on a narrower panel; the indicator fills
    // from valueLeft to the right edge.
    batteryLabel.setBounds (battery.getX(), battery.getY(), juce::jmin (w, headingWidth), battery.getHeight());
    batteryIndicator->setBounds (valueLeft, battery.getY(), w - valueLeft, battery.getHeight());

    // The storage band and its gap take space only while the panel is shown, which is for
    // transmitters only.
    if (storage->isVisible())
    {
        area.removeFromTop (gap);
        storage->setBounds (area.removeFromTop (storageHeight));
    }

    area.removeFromTop (gap);
    const auto clock = area.removeFromTop (clockHeight);
    // l is the clock button's left edge: the clock texts end there, and the button is centred
    // vertically in the band.
    const auto c = clock.getHeight(), y = clock.getY(), l = w - clockButtonInset;
    clockFill.setBounds (clock);
    setClockButton->setBounds (l, y + (c - clockButtonSize) / 2, clockButtonSize, clockButtonSize);
    clockLabel.setBounds (0, y + 13, juce::jmin (l, headingWidth), 19);
    deviceTimeLabel.setBounds (valueLeft, y + 13, l - valueLeft, 19);
    clockValue.setBounds (valueLeft, y + 32, l - valueLeft, 19);
}
