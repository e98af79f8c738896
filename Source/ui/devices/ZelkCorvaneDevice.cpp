#include "ui/devices/ZelkCorvaneDevice.h"

#include "UiResources.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "ui/main/MainComponent.h"
#include "ui/widgets/EmbeddedDrawable.h"

namespace
{
const juce::String productName ("Veltra II");

const juce::Colour black (0xff000000), white (0xffffffff);
const juce::Colour gear (0xffaf9862), gearOver (0xffbca97c), gearDown (0xff9f8a59);

std::unique_ptr<juce::Drawable> loadPicture (Vel2::DeviceKind kind)
{
    switch (kind)
    {
        case Vel2::DeviceKind::Receiver:
            return loadDrawable (UiResources::receiver_svg, UiResources::receiver_svgSize);
        case Vel2::DeviceKind::Transmitter:
            return loadDrawable (UiResources::transmitter_svg, UiResources::transmitter_svgSize);
        case Vel2::DeviceKind::None:
            break;
    }

    return nullptr;
}

std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable& icon, juce::Colour to)
{
    auto copy = icon.createCopy();
    copy->replaceColour (gear, to);
    return copy;
}

/** The ink of the chevron and the badge: white on dark, black on light. */
void recolourInk (juce::Drawable* drawable)
{
    if (drawable != nullptr)
        drawable->replaceColour (darkAppearance ? black : white, darkAppearance ? white : black);
}
} // namespace

ZelkCorvaneDevice::ZelkCorvaneDevice (DeviceSlot& deviceSlot,
                                      Property<int>& selected,
                                      Property<int>& settings,
                                      Signal<int>& chosen)
    : slot (deviceSlot), selectedDeviceId (selected), settingsDeviceId (settings), deviceChosen (chosen),
      battery (std::make_unique<BatteryIndicator> (slot.battery)), badge (MainComponent::createDeviceBadge (slot)),
      chevron (loadDrawable (UiResources::chevron_svg, UiResources::chevron_svgSize))
{
    if (auto picture = loadPicture (slot.type.get()))
    {
        pictureButton.setImages (picture.get());
        // Presses on the picture (and on the drawable inside it) reach mouseDown and mouseUp.
        pictureButton.addMouseListener (this, true);
        addAndMakeVisible (pictureButton);
    }

    nameLabel.setEditable (false, true, false);
    nameLabel.setFont (makeFont (FontStyle::bold, 14.0f));
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    versionLabel.setFont (makeFont (FontStyle::regular, 12.0f));
    versionLabel.setText (juce::translate ("Firmware") + " v" + slot.version.toString(), juce::dontSendNotification);
    versionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (versionLabel);

    battery->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*battery);

    const auto icon = loadDrawable (UiResources::gear_svg, UiResources::gear_svgSize);
    const auto over = recoloured (*icon, gearOver);
    const auto down = recoloured (*icon, gearDown);
    settingsButton.setImages (icon.get(), over.get(), down.get());
    settingsButton.addListener (this);
    settingsButton.setComponentID ("settings"); // it has no text to be found by
    addChildComponent (settingsButton);

    addAndMakeVisible (selectButton);
    selectButton.addListener (this);

    nameConnection = slot.name.changed.connectMethodScoped (this, &ZelkCorvaneDevice::nameChanged);
    selectionConnection = selectedDeviceId.changed.connectMethodScoped (this, &ZelkCorvaneDevice::selectionChanged);
    nameChanged (slot.name.get());
    selectionChanged (selectedDeviceId.get());

    lookAndFeelChanged();
}

ZelkCorvaneDevice::~ZelkCorvaneDevice()
{
    // A tile that goes during a press does not leave the unit flashing.
    if (slot.pulse.get())
        slot.pulse.set (false);

    nameConnection.reset();
    selectionConnection.reset();
    stopTimer();
}

juce::String ZelkCorvaneDevice::getNameCharacters()
{
    juce::String characters;

    for (juce::juce_wchar c = 0x20; c <= 0x7e; ++c)
        characters += juce::String::charToString (c);

    return characters;
}

void ZelkCorvaneDevice::nameChanged (const juce::String& name)
{
    nameLabel.setText (name.isEmpty() ? productName : name, juce::dontSendNotification);
    resized();
}

void ZelkCorvaneDevice::selectionChanged (int id)
{
    const auto isThisUnit = id == slot.hidId;
    selectButton.setVisible (!isThisUnit);
    settingsButton.setVisible (isThisUnit && isTransmitter());
}

bool ZelkCorvaneDevice::isTransmitter() const
{
    return slot.type.get() == Vel2::DeviceKind::Transmitter;
}

bool ZelkCorvaneDevice::isOnPicture (const juce::MouseEvent& e) const
{
    return e.eventComponent == &pictureButton || pictureButton.isParentOf (e.eventComponent);
}

void ZelkCorvaneDevice::buttonClicked (juce::Button* button)
{
    if (!isUnitPresent())
        return;

    if (button == &settingsButton)
        settingsDeviceId.set (slot.hidId);
    else if (button == &selectButton)
        choose();
}

void ZelkCorvaneDevice::choose()
{
    // Told also when the unit is selected already, which changes no selection: a unit the user
    // chose stays selected when others come or go, unlike a lone unit selected without a press.
    deviceChosen.emit (slot.hidId);
    selectedDeviceId.set (slot.hidId);
}

void ZelkCorvaneDevice::mouseDown (const juce::MouseEvent& e)
{
    if (!isUnitPresent())
        return;

    const SafePointer<ZelkCorvaneDevice> self (this);

    if (isOnPicture (e) && isTransmitter())
    {
        slot.pulse.set (true);

        if (self == nullptr)
            return; // the write lost the unit, and the list was rebuilt

        startTimer (pulseMs);
    }

    // The second press of a double click chooses nothing: its first may have been on the
    // other-devices row, which listed every unit again and slid this tile under the pointer.
    if (e.getNumberOfClicks() == 1)
        choose();
}

void ZelkCorvaneDevice::mouseUp (const juce::MouseEvent& e)
{
    // The timer has fired while the button was held: the release ends the flash. The event's time
    // stamps are not compared with the clock, since X11 stamps events on a clock of its own.
    if (isOnPicture (e) && isTransmitter() && !isTimerRunning())
        slot.pulse.set (false);
}

void ZelkCorvaneDevice::timerCallback()
{
    stopTimer();

    if (!juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        slot.pulse.set (false);
}

void ZelkCorvaneDevice::commitNameEdit()
{
    // While its editor is open the label is modal, and a press elsewhere reaches it as this call,
    // which commits the typed text (the label is not set to discard it on a loss of focus).
    if (nameLabel.isBeingEdited())
        static_cast<juce::Component&> (nameLabel).inputAttemptWhenModal();
}

void ZelkCorvaneDevice::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    if (label != &nameLabel)
        return;

    nameWhenEditorOpened = nameLabel.getText();
    // Only what the unit keeps can be typed or pasted, so no name is lost on the way to it.
    editor.setInputRestrictions (maxNameLength, getNameCharacters());
}

void ZelkCorvaneDevice::editorHidden (juce::Label* label, juce::TextEditor& editor)
{
    if (label != &nameLabel)
        return;

    // The editor holds the committed text, or the previous one after Escape (the label itself
    // takes the text only after this call when the editor is closed from outside).
    const auto text = editor.getText();

    // An edit that ends with what the label showed (Escape, or nothing changed) is no new name:
    // an unnamed unit, shown as the product name, stays unnamed.
    if (text != nameWhenEditorOpened && isUnitPresent())
    {
        const SafePointer<ZelkCorvaneDevice> self (this);
        slot.name.set (text.isEmpty() ? productName : text);

        if (self == nullptr)
            return;
    }

    nameChanged (slot.name.get());
}

void ZelkCorvaneDevice::lookAndFeelChanged()
{
    recolourInk (chevron.get());
    recolourInk (badge.get());
    selectButton.setImages (chevron.get());

    nameLabel.setColour (juce::Label::textColourId, getColour (3));
    nameLabel.setColour (juce::Label::textWhenEditingColourId, getColour (3));
    nameLabel.setColour (juce::Label::backgroundWhenEditingColourId, getColour (21));
    versionLabel.setColour (juce::Label::textColourId, getColour (3));
    repaint();
}

void ZelkCorvaneDevice::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto line = juce::jmin (h, 1);
    g.setColour (getColour (1));
    g.fillRect (0, h - line, w, line);

    if (badge != nullptr)
        badge->drawWithin (g, badgeBox.toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void ZelkCorvaneDevice::resized()
{
    using juce::jmax, juce::jmin;
    const auto w = getWidth(), h = getHeight();

    const auto W = jmax (0, w - 30), H = jmax (0, h - 30);
    const auto pictureWidth = jmin (W, 55);
    pictureButton.setBounds (15, 15, pictureWidth, H);

    const auto x = 15 + pictureWidth, C = W - pictureWidth, K = jmax (0, H - 10), third = K / 3;
    nameLabel.setBounds (x, 20, C, third);

    const auto t = jmin (C, (int) std::ceil (nameLabel.getFont().getStringWidthFloat (nameLabel.getText())));
    const auto gap = jmin (C - t, 10);
    badgeBox = {x + t + gap, 20, jmin (C - t - gap, 30), third};

    const auto versionHeight = jmin (K - third, third);
    versionLabel.setBounds (x, 20 + third, C, versionHeight);
    const auto r = K - third - versionHeight, rowY = 20 + third + versionHeight;

    const auto indent = jmin (C, 5), bw = jmin (C - indent, 20);
    battery->setBounds (x + indent, rowY + 3, bw, jmax (0, r - 6));

    const auto g = jmin (C - indent - bw, 3);
    const auto sw = jmin (C - indent - bw - g, 20) + 4;
    settingsButton.setBounds (x + indent + bw + g - 2, rowY - 2, jmax (0, sw), jmax (0, r + 4));

    selectButton.setBounds (w - 35, (h - 20) / 2, 15, 20);
    repaint();
}

ZelkCorvaneDevice::BatteryIndicator::BatteryIndicator (Property<juce::uint8>& batteryLevel)
    : level (batteryLevel), frame (loadDrawable (UiResources::battery_frame_svg, UiResources::battery_frame_svgSize)),
      fill (loadDrawable (UiResources::battery_fill_svg, UiResources::battery_fill_svgSize))
{
    levelConnection = level.changed.connectScoped ([this] (juce::uint8) { repaint(); });
}

ZelkCorvaneDevice::BatteryIndicator::~BatteryIndicator() = default;

juce::Rectangle<float> ZelkCorvaneDevice::BatteryIndicator::getFillArea (int levelPercent, int width, int height)
{
    if (levelPercent == 0)
        return {};

    // A unit may report more than 100: the fill never goes past a full battery's.
    const auto percent = juce::jmin (levelPercent, 100);
    const auto fw = juce::jmax (0, width - 4), fh = juce::jmax (0, height - 4);
    return {2.0f, 2.0f, (float) percent / 100.0f * (float) (fw - juce::jmin (fw, 2)), (float) fh};
}

void ZelkCorvaneDevice::BatteryIndicator::paint (juce::Graphics& g)
{
    frame->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);

    const auto area = getFillArea (level.get(), getWidth(), getHeight());

    if (!area.isEmpty())
        fill->drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
}
