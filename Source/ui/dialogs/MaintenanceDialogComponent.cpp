/*
 * Builds the layout the maintenance dialogs share: two pages stacked over the whole component, one
 * visible at a time, with fixed pixel bounds for every widget, plus helpers that paint the
 * background, the unit card and its picture. Subclasses add buttons to the list page through
 * addButton, place them in one of two slots, colour them, switch pages with showListPage and
 * answer clicks in their own buttonClicked, which this class leaves pure. The progress bar reads
 * the progress member by reference, so writing progress is all it takes to move the bar.
 */
#include "ui/dialogs/MaintenanceDialogComponent.h"

#include "UiResources.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "device/KnownDevice.h"
#include "ui/settings/VersionText.h"
#include "ui/widgets/EmbeddedDrawable.h"
#include "ui/widgets/ReadOnlyText.h"

namespace
{
const juce::Colour transparent (0x00000000), white (0xffffffff);
const juce::Colour barBackground (0xffffffff), barForeground (0xff65c979);
// Shared by both button slots and by the text-fitting width in placeRightButton.
constexpr int buttonHeight = 21;
} // namespace

MaintenanceDialogComponent::MaintenanceDialogComponent()
{
    setUpLabel (title, {}, FontStyle::bold, 14.0f, juce::Justification::centredLeft);
    setUpLabel (nameLabel, {}, FontStyle::regular, 14.0f, juce::Justification::centred);
    setUpLabel (versionLabel, {}, FontStyle::regular, 13.0f, juce::Justification::centred);
    setUpLabel (progressTitle, {}, FontStyle::bold, 14.0f, juce::Justification::centred);
    setUpLabel (progressMessage, {}, FontStyle::regular, 14.0f, juce::Justification::centred);
    title.setComponentID ("title");
    nameLabel.setComponentID ("name");
    versionLabel.setComponentID ("version");
    progressTitle.setComponentID ("progressTitle");
    progressMessage.setComponentID ("progressMessage");
    nameLabel.setInterceptsMouseClicks (false, false);

    // The message is a read-only, word-wrapping editor so that long text breaks over lines; the
    // steps below hide its frame, caret and mouse handling so it reads as plain text.
    message.setComponentID ("message");
    message.setFont (makeFont (FontStyle::regular, 14.0f));
    message.setReadOnly (true);
    message.setMultiLine (true, true);
    message.setJustification (juce::Justification::centredLeft);
    message.setInterceptsMouseClicks (false, false);
    message.setCaretVisible (false);

    // With background, highlight, outlines and shadow transparent, only the glyphs are drawn over
    // the painted background.
    for (auto id : {juce::TextEditor::backgroundColourId,
                    juce::TextEditor::highlightColourId,
                    juce::TextEditor::outlineColourId,
                    juce::TextEditor::focusedOutlineColourId,
                    juce::TextEditor::shadowColourId})
        message.setColour (id, transparent);

    message.setColour (juce::CaretComponent::caretColourId, transparent);

    progressBar.setComponentID ("progressBar");
    progressBar.setPercentageDisplay (false);
    progressBar.setColour (juce::ProgressBar::backgroundColourId, barBackground);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, barForeground);

    listPage.setComponentID ("listPage");
    progressPage.setComponentID ("progressPage");
    listPage.addAndMakeVisible (title);
    listPage.addAndMakeVisible (message);
    // Name and version are added hidden and stay so until a subclass makes them visible.
    listPage.addChildComponent (nameLabel);
    listPage.addChildComponent (versionLabel);
    progressPage.addAndMakeVisible (progressTitle);
    progressPage.addAndMakeVisible (progressMessage);
    progressPage.addAndMakeVisible (progressBar);
    addAndMakeVisible (listPage);
    // The progress page starts hidden, so the list page is the one first seen.
    addChildComponent (progressPage);

    // The pages only hold the widgets: the component below them paints the card and the picture.
    listPage.setInterceptsMouseClicks (false, true);
    progressPage.setInterceptsMouseClicks (false, true);
    // Kept true because paintBackground fills the whole area.
    setOpaque (true);
}

MaintenanceDialogComponent::~MaintenanceDialogComponent() = default;

std::unique_ptr<juce::Drawable> MaintenanceDialogComponent::createUnitPicture (int productId)
{
    // Any product id other than these two gives null, and paintPicture then draws nothing.
    if (productId == receiverProductId)
        return loadDrawable (UiResources::receiver_svg, UiResources::receiver_svgSize);

    if (productId == transmitterProductId)
        return loadDrawable (UiResources::transmitter_svg, UiResources::transmitter_svgSize);

    return nullptr;
}

juce::String MaintenanceDialogComponent::versionLabelText (const FirmwareVersion& version)
{
    return juce::translate ("VERSION") + " " + versionText (version);
}

void MaintenanceDialogComponent::addButton (juce::TextButton& button, const char* textKey, const char* componentId)
{
    // A null key leaves the button's text as it is.
    if (textKey != nullptr)
        button.setButtonText (juce::translate (textKey));

    button.setComponentID (componentId);
    // Clicking a button leaves the keyboard focus where it was.
    button.setWantsKeyboardFocus (false);
    button.addListener (this);
    // Added hidden: each subclass decides which buttons show.
    listPage.addChildComponent (button);
}

void MaintenanceDialogComponent::placeLeftButton (juce::Button& button)
{
    // The left slot spans x 138 to 222; the right slot starts at 228, 6 pixels further, both at y
    // 91.
    button.setBounds (138, 91, 84, buttonHeight);
}

void MaintenanceDialogComponent::placeRightButton (juce::TextButton& button, int minimumWidth)
{
    // Example: minimumWidth 84 and a label that needs 110 pixels give 110, so the button spans x
    // 228 to 338; a short label keeps 84.
    const auto fitted = button.getLookAndFeel().getTextButtonWidthToFitText (button, buttonHeight);
    button.setBounds (228, 91, juce::jmax (minimumWidth, fitted), buttonHeight);
}

void MaintenanceDialogComponent::applyMessageColour()
{
    // The text colour id only colours text inserted later, so the existing text is recoloured as
    // well.
    message.setColour (juce::TextEditor::textColourId, getColour (31));
    message.applyColourToAllText (getColour (31));
}

void MaintenanceDialogComponent::colourButton (juce::TextButton& button, juce::Colour face)
{
    // Off and on share one face, so a toggled button looks unchanged.
    button.setColour (juce::TextButton::buttonColourId, face);
    button.setColour (juce::TextButton::buttonOnColourId, face);
}

void MaintenanceDialogComponent::colourConfirmingButton (juce::TextButton& button, juce::Colour face)
{
    colourButton (button, face);
    button.setColour (juce::TextButton::textColourOffId, white);
    button.setColour (juce::TextButton::textColourOnId, white);
}

void MaintenanceDialogComponent::showListPage (bool list)
{
    // Exactly one page is visible after each call.
    listPage.setVisible (list);
    progressPage.setVisible (!list);
}

void MaintenanceDialogComponent::paintBackground (juce::Graphics& g) const
{
    g.fillAll (getColour (34));
}

void MaintenanceDialogComponent::paintCard (juce::Graphics& g) const
{
    // 102 by 102 at (15, 13), ending at y 115; the name and version labels share its x and width
    // and sit inside it at y 72 and 92.
    const juce::Rectangle<float> card (15.0f, 13.0f, 102.0f, 102.0f);
    g.setColour (getColour (7));
    g.fillRoundedRectangle (card, 3.0f);
    g.setColour (getColour (15));
    g.drawRoundedRectangle (card, 3.0f, 1.0f);
}

void MaintenanceDialogComponent::paintPicture (juce::Graphics& g, juce::Rectangle<float> box) const
{
    // The drawable is scaled to fit the box, centred, at full opacity.
    if (picture != nullptr)
        picture->drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
}

void MaintenanceDialogComponent::resized()
{
    const auto w = getWidth();
    listPage.setBounds (getLocalBounds());
    progressPage.setBounds (getLocalBounds());
    title.setBounds (133, 16, w - 113, 16);
    // The message spans x 133 to 433, inside the 445-pixel width.
    message.setBounds (133, 35, 300, 56);
    nameLabel.setBounds (15, 72, 102, 16);
    versionLabel.setBounds (15, 92, 102, 11);
    progressTitle.setBounds (0, 16, w, 16);
    progressMessage.setBounds (0, 41, w, 16);
    // The bar leaves 21 pixels on the left and 20 on the right of the 445-pixel width.
    progressBar.setBounds (21, 81, 404, 28);
}
