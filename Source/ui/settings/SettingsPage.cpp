/*
 * Shows one unit's settings page inside a vertically scrolling viewport: a heading with the unit's
 * name and badge painted directly, the device settings component, and firmware and hardware bands.
 * Setting deviceId drives it. On changing, detach drops the previous unit's name subscription. On
 * changed, show fills the version, update and serial lines, follows the new unit's name, passes
 * the id on to the settings component and lays out again. A click on the update notice emits
 * firmwareUpdateRequest. Colours come from the palette in lookAndFeelChanged, which also rebuilds
 * the badge.
 */
#include "ui/settings/SettingsPage.h"

#include "app/Fonts.h"
#include "app/Palette.h"
#include "device/KnownDevice.h"
#include "device/ZelkCorvaneSession.h"
#include "ui/main/MainComponent.h"
#include "ui/settings/VersionText.h"
#include "ui/widgets/ReadOnlyText.h"

#include <cmath>

namespace
{
const juce::String productName ("Veltra II");
constexpr int headingTop = 31, badgeGap = 25, badgeWidth = 20, badgeHeight = 30;
constexpr int headingWidth = 192, valueLeft = 205, lineHeight = 19;
constexpr int firmwareHeight = 64, hardwareHeight = 45, gap = 7, viewportTop = 90;

/** Both products carry the same packaged firmware: the transmitter's stands for both. */
const FirmwareVersion& getPackagedVersion()
{
    // A function-local static, looked up once on first use and shared by every page.
    static const auto packaged = getPackagedFirmwareVersion (makerVendorId, transmitterProductId);
    return packaged;
}
} // namespace

SettingsPage::SettingsPage (ZelkCorvaneSession& deviceSession,
                            Vel2DiskFormatter& formatter,
                            Signal<bool>& updateRequest)
    : session (deviceSession), firmwareUpdateRequest (updateRequest),
      settings (std::make_unique<Vel2Settings> (deviceSession, formatter))
{
    setUpLabel (firmwareHeading, juce::translate ("Firmware"), FontStyle::bold, 14.0f, juce::Justification::right);
    setUpLabel (versionLine, {}, FontStyle::regular, 14.0f, juce::Justification::left);
    setUpLabel (upToDate,
                juce::translate ("Your Zelk Veltra II is up-to-date."),
                FontStyle::regular,
                14.0f,
                juce::Justification::left);
    setUpLabel (updateNotice, {}, FontStyle::regular, 14.0f, juce::Justification::centredLeft);
    setUpLabel (hardwareHeading, juce::translate ("Hardware"), FontStyle::bold, 14.0f, juce::Justification::right);
    setUpLabel (serialLine, {}, FontStyle::regular, 14.0f, juce::Justification::left);
    // The page listens to the notice's mouse events so mouseUp here sees clicks on it; the
    // destructor removes the listener.
    updateNotice.addMouseListener (this, false);

    for (auto* child : std::initializer_list<juce::Component*>{&background,
                                                               &firmwareBand,
                                                               &firmwareHeading,
                                                               &versionLine,
                                                               &upToDate,
                                                               &updateNotice,
                                                               &hardwareBand,
                                                               &hardwareHeading,
                                                               &serialLine})
        content.addAndMakeVisible (child);

    // The settings component starts hidden; show makes it visible for any id other than -1.
    content.addChildComponent (*settings);

    // false: the viewport does not delete the content, which is a member here.
    viewport.setViewedComponent (&content, false);
    // Only a vertical scroll bar, and drag-scrolling works for any input source.
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    addAndMakeVisible (viewport);
    setOpaque (true);

    // detach on changing drops the previous unit's name subscription; show on changed makes the
    // new one.
    connections.push_back (deviceId.changing.connectScoped ([this] (int) { detach(); }));
    connections.push_back (deviceId.changed.connectMethodScoped (this, &SettingsPage::show));
    // Sets the colours and the badge once, before any device is shown.
    lookAndFeelChanged();
}

SettingsPage::~SettingsPage()
{
    // Connections are cleared first so no show or showTitle call runs during teardown.
    connections.clear();
    nameConnection.reset();
    updateNotice.removeMouseListener (this);
}

void SettingsPage::detach()
{
    nameConnection.reset();
}

void SettingsPage::show (int id)
{
    auto& slot = session.getDeviceSlot (id);
    makeBadge();

    const auto& packaged = getPackagedVersion();
    versionLine.setText (juce::translate ("Version") + " " + versionText (slot.version), juce::dontSendNotification);
    updateNotice.setText (juce::translate ("Update available") + " " + versionText (packaged),
                          juce::dontSendNotification);
    // The two lines share one spot and exactly one shows; a version equal to the packaged one
    // counts as up to date.
    upToDate.setVisible (slot.version >= packaged);
    updateNotice.setVisible (slot.version < packaged);
    serialLine.setText ("UID: " + slot.serialNumber, juce::dontSendNotification);

    // Only a unit whose hidId is not -1 has its name followed; otherwise the title keeps what it
    // last showed.
    if (slot.hidId != -1)
    {
        nameConnection = slot.name.changed.connectMethodScoped (this, &SettingsPage::showTitle);
        showTitle (slot.name.get());
    }

    // Visibility is set before resized, which reads it to decide whether the bands start below the
    // settings component.
    settings->setVisible (id != -1);
    settings->deviceId.set (id);
    resized();
}

void SettingsPage::showTitle (const juce::String& name)
{
    // An empty name falls back to the product name.
    title = name.isNotEmpty() ? name : productName;
    repaint();
}

void SettingsPage::makeBadge()
{
    // The badge may be null, in which case paint draws none. Black in it is recoloured to palette
    // 3, the colour the heading is drawn in.
    badge = MainComponent::createDeviceBadge (session.getDeviceSlot (deviceId.get()));

    if (badge != nullptr)
        badge->replaceColour (juce::Colour (0xff000000), getColour (3));

    repaint();
}

void SettingsPage::mouseUp (const juce::MouseEvent& e)
{
    // Only a click: a drag that started on the line and ends anywhere opens nothing.
    if (e.originalComponent == &updateNotice && e.mouseWasClicked())
        firmwareUpdateRequest.emit (true);
}

void SettingsPage::lookAndFeelChanged()
{
    // Runs from the constructor and again whenever the look and feel changes, so every colour set
    // here follows the palette.
    firmwareBand.colour.set (getColour (7));
    hardwareBand.colour.set (getColour (7));

    for (auto* label : {&firmwareHeading, &versionLine, &upToDate, &hardwareHeading, &serialLine})
        label->setColour (juce::Label::textColourId, getColour (0));

    updateNotice.setColour (juce::Label::textColourId, getColour (18));
    background.colour.set (getColour (22));
    makeBadge();
}

//==============================================================================
juce::Font SettingsPage::getHeadingFont() const
{
    return makeFont (FontStyle::bold, 28.0f);
}

juce::Font SettingsPage::getTitleFont() const
{
    return makeFont (FontStyle::regular, 28.0f);
}

int SettingsPage::getHeadingWidth() const
{
    // The measured text width is rounded up, so the title and badge placed after it never overlap
    // it.
    return (int) std::ceil (getHeadingFont().getStringWidthFloat (juce::translate ("Settings") + " |"));
}

juce::Rectangle<float> SettingsPage::getBadgeBox() const
{
    const auto titleWidth = (int) std::ceil (getTitleFont().getStringWidthFloat (title));
    // The title starts 40 after the heading and the badge 25 after the title: a heading 100 wide
    // and a title 80 wide put the 20 x 30 box at x 245, y 31.
    return {(float) (getHeadingWidth() + 40 + titleWidth + badgeGap), (float) headingTop, badgeWidth, badgeHeight};
}

void SettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (getColour (22));
    g.setColour (getColour (3));

    const auto headingFont = getHeadingFont(), titleFont = getTitleFont();
    const auto headingWidth = getHeadingWidth();
    // The same measure as getBadgeBox, so the drawn title and the badge line up.
    const auto titleWidth = (int) std::ceil (titleFont.getStringWidthFloat (title));

    g.setFont (headingFont);
    // The final true lets text that overflows its measured width end in an ellipsis.
    g.drawText (juce::translate ("Settings") + " |",
                32,
                headingTop,
                headingWidth,
                juce::roundToInt (headingFont.getHeight()),
                juce::Justification::centredLeft,
                true);
    g.setFont (titleFont);
    g.drawText (title,
                headingWidth + 40,
                headingTop,
                titleWidth,
                juce::roundToInt (titleFont.getHeight()),
                juce::Justification::centredLeft,
                true);

    // Filling the destination makes the 20 x 12 badge 50 x 30 about the box's centre, past its sides.
    if (badge != nullptr)
        badge->drawWithin (g, getBadgeBox(), juce::RectanglePlacement::fillDestination, 1.0f);
}

void SettingsPage::resized()
{
    const auto w = getWidth(), h = getHeight();
    auto y = 0;

    // When visible, the settings component sits at the top with its own height and the bands
    // follow it; when hidden, they start at 0.
    if (settings->isVisible())
    {
        settings->setTopLeftPosition (0, 0);
        y = settings->getHeight();
    }

    const auto y1 = y;
    firmwareBand.setBounds (0, y1, w, firmwareHeight);
    // Headings are right-justified in a column 192 wide and values start at 205, leaving 13
    // between them.
    firmwareHeading.setBounds (0, y1 + 13, juce::jmin (w, headingWidth), lineHeight);
    versionLine.setBounds (valueLeft, y1 + 13, w - valueLeft, lineHeight);
    upToDate.setBounds (valueLeft, y1 + 32, w - valueLeft, lineHeight);
    updateNotice.setBounds (valueLeft, y1 + 32, w - valueLeft, lineHeight);

    // The hardware band starts 7 below the firmware band: with settings 300 high, firmware sits at
    // 300 and hardware at 371.
    const auto y2 = y1 + firmwareHeight + gap;
    hardwareBand.setBounds (0, y2, w, hardwareHeight);
    hardwareHeading.setBounds (0, y2 + 13, juce::jmin (w, headingWidth), lineHeight);
    serialLine.setBounds (valueLeft, y2 + 13, w - valueLeft, lineHeight);

    const auto t = juce::jmin (h, viewportTop);
    // The viewport is wider than the page by the scroll bar's thickness, so the bar lies past the
    // page's right edge while the content keeps width w.
    viewport.setBounds (0, t, w + viewport.getScrollBarThickness(), h - t);
    // The content is at least as tall as the viewport, so the background fills it, and taller
    // content scrolls. For example, h 600 gives a 510 viewport; with settings 300 high the bands
    // need 371 + 19 + 33 = 423, so 510 is used.
    content.setBounds (0, 0, w, juce::jmax (h - t, y2 + lineHeight + 33));
    background.setBounds (content.getLocalBounds());
}
