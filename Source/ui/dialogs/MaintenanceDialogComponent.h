#pragma once

#include "device/FirmwareVersion.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    What the firmware-update and the factory-reset dialogs share: a list page with a title, a
    message, the unit's name and version under its picture on a card, and up to four buttons in
    two places; a progress page with a title, a message and a bar. Both pages fill the component
    (445 x 139), and the component paints the background, the card and the picture.

    Every widget carries a component id (see the names below) so that the dialogs' callers and
    tests can find them.
*/
class MaintenanceDialogComponent : public juce::Component, protected juce::Button::Listener
{
public:
    static constexpr int width = 445, height = 139;

    /** The value the progress bar shows, 0 to 1. */
    double getProgress() const { return progress; }

    /** The receiver picture for product 0x1F, the transmitter picture for 0x1E, else null. */
    static std::unique_ptr<juce::Drawable> createUnitPicture (int productId);

    /** What the version label shows: the translated "VERSION", a blank and the versionText of the version. */
    static juce::String versionLabelText (const FirmwareVersion& version);

    void resized() override;

protected:
    MaintenanceDialogComponent();
    ~MaintenanceDialogComponent() override;

    /** Adds a hidden button with this translated text to the list page, with this component as its listener. */
    void addButton (juce::TextButton& button, const char* textKey, const char* componentId);

    /** Places the buttons of the left place (x 138, width 84) and of the right place (x 228, at least minimumWidth). */
    static void placeLeftButton (juce::Button& button);
    static void placeRightButton (juce::TextButton& button, int minimumWidth);

    /** Applies the message colour and the button colours; white text on the confirming buttons. */
    void applyMessageColour();
    static void colourButton (juce::TextButton& button, juce::Colour face);
    static void colourConfirmingButton (juce::TextButton& button, juce::Colour face);

    /** Shows the list page or the progress page. */
    void showListPage (bool list);

    /** Fills with palette 34; with a card, the card and then the picture in the box, unless nothing else is drawn. */
    void paintBackground (juce::Graphics& g) const;
    void paintCard (juce::Graphics& g) const;
    void paintPicture (juce::Graphics& g, juce::Rectangle<float> box) const;

    juce::Component listPage, progressPage;
    juce::Label title, nameLabel, versionLabel;
    juce::TextEditor message;
    juce::Label progressTitle, progressMessage;
    double progress = 0.0;
    juce::ProgressBar progressBar{progress};
    std::unique_ptr<juce::Drawable> picture;

private:
    void buttonClicked (juce::Button*) override = 0;

    JUCE_DECLARE_NON_COPYABLE (MaintenanceDialogComponent)
};
