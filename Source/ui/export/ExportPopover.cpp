/*
 * Runs the export form: the recording and range it was opened for, the combo boxes whose item ids
 * carry the chosen values, and the export sequence. A click checks that the exporter is idle, sets
 * choosingFolder and asks the folder chooser. The answer reaches folderChosen, which clears the
 * flag, checks the recording and the exporter again, stops the player, stores the settings, starts
 * one request and dismisses the bubble. launch puts the pop-over into a holder owned by a
 * CallOutBubble, and closeCallOutBox ends that bubble by leaving its modal state.
 */
#include "ui/export/ExportPopover.h"

#include "app/Fonts.h"
#include "app/Palette.h"
#include "audio/export/AudioExporter.h"
#include "audio/playback/FilePlayer.h"
#include "ui/export/CallOutBubble.h"
#include "ui/export/NativeFolderChooser.h"

namespace
{
// Ids start at 1 because a combo box treats id 0 as no selection.
enum FormatId
{
    wavId = 1,
    mp3Id = 2
};

constexpr int popoverWidth = 268;
constexpr int popoverHeight = 232;
constexpr float arrowSize = 10.0f;
constexpr int buttonColourPalette = 32;
// Palette indices for buttons and fields, read again in lookAndFeelChanged.
constexpr int fieldColourPalette = 33;
} // namespace

juce::String ExportPopover::NameFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // One filter per editor: the length limit lives here too, since setInputRestrictions would
    // replace this filter with its own.
    const auto kept = editor.getTotalNumChars() - editor.getHighlightedRegion().getLength();
    // The highlighted part is replaced, so it does not count: 15 characters with 3 selected keep
    // 12 and leave room for 7. Forbidden characters go first, then the rest is cut to that room;
    // with 25 characters and none selected, 19 - 25 = -6 becomes 0 and nothing is inserted.
    return newInput.removeCharacters (removedCharacters).substring (0, std::max (0, nameLimit - kept));
}

ExportPopover::ExportPopover (AudioExporter& audioExporter,
                              FilePlayer& filePlayer,
                              std::unique_ptr<FolderChooser> chooser)
    : exporter (&audioExporter), player (&filePlayer), titleLabel ({}, juce::translate ("NAME")), nameField ({}, {}),
      exportButton (juce::translate ("Export")), nameFilter (std::make_unique<NameFilter>()),
      folderChooser (std::move (chooser))
{
    titleLabel.setFont (makeFont (FontStyle::bold, 14.0f));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    // A single click edits; losing the focus keeps the text.
    nameField.setEditable (true, false, false);
    // Through this listener, editorShown installs the name filter.
    nameField.addListener (this);
    addAndMakeVisible (nameField);

    formatBox.addItem (juce::translate ("WAV"), wavId);
    formatBox.addItem (juce::translate ("MP3"), mp3Id);
    // The listener is in place before setUpBox, so the queued notification reaches comboBoxChanged
    // and sets the bit-rate and sample-format boxes for the starting format.
    formatBox.addListener (this);
    setUpBox (formatBox, wavId, true);

    // Item ids are the values themselves; here the id is the sample rate in Hz, read back in
    // folderChosen.
    rateBox.addItem ("48 kHz", 48000);
    rateBox.addItem ("44.1 kHz", 44100);
    setUpBox (rateBox, 48000, true);

    for (const auto kbps : {128, 192, 256, 320})
        bitRateBox.addItem (juce::String (kbps) + " kbps", kbps);

    // Hidden at first, since WAV is the starting format.
    setUpBox (bitRateBox, 256, false);

    // Sample-format ids are the bit depth, 24 or 32.
    sampleFormatBox.addItem ("24 bits pcm", 24);
    sampleFormatBox.addItem ("32 bits float", 32);
    setUpBox (sampleFormatBox, 24, true);

    exportButton.setColour (juce::TextButton::buttonColourId, getColour (buttonColourPalette));
    exportButton.setColour (juce::TextButton::buttonOnColourId, getColour (buttonColourPalette));
    exportButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    exportButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    exportButton.addListener (this);
    addAndMakeVisible (exportButton);

    // A new recording refills the name; a change of the player's file may close the bubble.
    sourceConnection =
        sourcePath.changed.connectScoped ([this] (const juce::String& path) { sourcePathChanged (path); });
    playerFileConnection =
        player->file.changed.connectScoped ([this] (const juce::String& path) { playerFileChanged (path); });

    lookAndFeelChanged();
    setSize (popoverWidth, popoverHeight);
}

ExportPopover::~ExportPopover()
{
    // Any bubble still showing the pop-over is ended before the pop-over is destroyed.
    closeCallOutBox();
    nameField.removeListener (this);
    formatBox.removeListener (this);
    exportButton.removeListener (this);
}

std::unique_ptr<FolderChooser> ExportPopover::createNativeFolderChooser()
{
    return std::make_unique<NativeFolderChooser>();
}

void ExportPopover::setFolderChooser (std::unique_ptr<FolderChooser> chooser)
{
    // The waiting dialog answers through the chooser that opened it.
    if (!choosingFolder && chooser != nullptr)
        folderChooser = std::move (chooser);
}

void ExportPopover::setUpBox (juce::ComboBox& box, int selectedId, bool visible)
{
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    box.setJustificationType (juce::Justification::centred);
    // Asynchronous, so listeners hear of the starting selection from the message loop rather than
    // during construction.
    box.setSelectedId (selectedId, juce::sendNotificationAsync);

    if (visible)
        addAndMakeVisible (box);
    else
        addChildComponent (box);
}

void ExportPopover::sourcePathChanged (const juce::String& path)
{
    // The label's listeners are not told. The name is the file name without its folder or
    // extension, e.g. /rec/take1.wav gives take1.
    nameField.setText (juce::File (path).getFileNameWithoutExtension(), juce::dontSendNotification);
}

void ExportPopover::playerFileChanged (const juce::String& path)
{
    // The form names a recording that is no longer the one shown: it must not be exported.
    if (path != sourcePath.get())
        closeCallOutBox();
}

bool ExportPopover::isSourceShown() const
{
    // True only while the player shows the recording the form was opened for.
    return player->file.get() == sourcePath.get();
}

void ExportPopover::open (const juce::String& recording,
                          std::optional<std::int64_t> rangeStartMs,
                          std::optional<std::int64_t> rangeEndMs,
                          juce::Rectangle<int> screenArea)
{
    sourcePath.set (recording);
    // Both ends are cleared first; with neither given, they stay empty.
    startMs.set ({});
    endMs.set ({});

    if (rangeStartMs.has_value() || rangeEndMs.has_value())
    {
        startMs.set (rangeStartMs);
        endMs.set (rangeEndMs);
    }

    launch (screenArea);
}

void ExportPopover::launch (juce::Rectangle<int> area)
{
    // The pop-over can sit in only one holder, so a bubble still holding it is ended first.
    closeCallOutBox();
    lookAndFeelChanged();

    // The bubble owns the holder; the holder only shows the pop-over, which the panel keeps.
    auto holder = std::make_unique<juce::Component>();
    holder->setSize (getWidth(), getHeight());
    setVisible (true);
    holder->addAndMakeVisible (this);

    // A pop-over that is gone counts as in the foreground, so the timer never ends that bubble;
    // while the folder dialog waits, staysOpen keeps the bubble even in the background.
    auto& box = CallOutBubble::launch (
        std::move (holder),
        area,
        [weakThis = juce::WeakReference<ExportPopover> (this)]
        { return weakThis == nullptr || weakThis->isProgramInForeground(); },
        [weakThis = juce::WeakReference<ExportPopover> (this)]
        { return weakThis != nullptr && weakThis->choosingFolder; });
    box.setArrowSize (arrowSize);
    // A click outside that ends the bubble still reaches the component under it.
    box.setDismissalMouseClicksAreAlwaysConsumed (false);
}

void ExportPopover::closeCallOutBox()
{
    // Only a bubble that holds this pop-over is found; with none, nothing happens.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->exitModalState (0);
}

juce::File ExportPopover::getInitialFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void ExportPopover::lookAndFeelChanged()
{
    nameField.setColour (juce::Label::backgroundColourId, getColour (fieldColourPalette));

    for (auto* box : {&formatBox, &rateBox, &bitRateBox, &sampleFormatBox})
    {
        box->setColour (juce::ComboBox::backgroundColourId, getColour (fieldColourPalette));
        box->setColour (juce::ComboBox::buttonColourId, getColour (buttonColourPalette));
        box->setColour (juce::ComboBox::arrowColourId, getColour (fieldColourPalette));
    }
}

void ExportPopover::resized()
{
    titleLabel.setBounds (14, 23, getWidth() - 14, 16);
    nameField.setBounds (19, 43, 235, 22);
    formatBox.setBounds (19, 83, 233, 22);
    rateBox.setBounds (19, 111, 233, 22);
    bitRateBox.setBounds (19, 139, 233, 22); // the bit rate and the sample format share one place
    sampleFormatBox.setBounds (19, 139, 233, 22);
    exportButton.setBounds (139, 187, 112, 26);
}

void ExportPopover::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &formatBox)
        return;

    // Id 0 matches neither, and then both the bit-rate and the sample-format box are hidden.
    const auto mp3 = formatBox.getSelectedId() == mp3Id;
    const auto wav = formatBox.getSelectedId() == wavId;
    formatBox.setEnabled (true);
    rateBox.setEnabled (true);
    bitRateBox.setEnabled (mp3);
    bitRateBox.setVisible (mp3);
    sampleFormatBox.setEnabled (wav);
    sampleFormatBox.setVisible (wav);
}

void ExportPopover::editorShown (juce::Label* label, juce::TextEditor& editor)
{
    // The label builds a new editor each time editing starts, so the filter is installed each
    // time; false leaves it owned by nameFilter.
    if (label == &nameField)
        editor.setInputFilter (nameFilter.get(), false);
}

bool ExportPopover::exporterIsBusy() const
{
    // Any state but Idle counts as busy.
    return exporter->getState() != AudioExporter::State::Idle;
}

void ExportPopover::showExporterBusy()
{
    // The exporter takes one export at a time and ignores a second start without a word.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle (juce::translate ("EXPORT_IN_PROGRESS"))
                                      .withMessage (juce::translate ("Please wait until finished"))
                                      .withButton (juce::translate ("CLOSE")),
                                  nullptr);
}

void ExportPopover::buttonClicked (juce::Button* button)
{
    // A second click while the folder dialog is open waits for that dialog's answer.
    if (button != &exportButton || choosingFolder || sourcePath.get().isEmpty())
        return;

    // Busy is checked before the dialog opens and again when it answers.
    if (exporterIsBusy())
    {
        showExporterBusy();
        return;
    }

    // While true, the bubble stays and further clicks are ignored; folderChosen clears it.
    choosingFolder = true;
    folderChooser->chooseFolder (juce::translate ("EXPORT_DIRECTORY_CHOOSER"),
                                 getInitialFolder(),
                                 [weakThis = juce::WeakReference<ExportPopover> (this),
                                  focused = juce::Component::SafePointer<juce::Component> (
                                      juce::Component::getCurrentlyFocusedComponent())] (const juce::File& folder)
                                 {
                                     // A null weakThis means the pop-over was destroyed, and the
                                     // answer is dropped.
                                     if (weakThis == nullptr)
                                         return;

                                     // The component that had the focus before the dialog gets it
                                     // back if it still shows.
                                     if (focused != nullptr && focused->isShowing())
                                         focused->grabKeyboardFocus();

                                     weakThis->folderChosen (folder);
                                 });
}

void ExportPopover::folderChosen (const juce::File& folder)
{
    // Cleared first, whatever the answer, so the bubble can again close on losing the foreground.
    choosingFolder = false;

    // Cancelled: nothing is stopped or started, and the bubble stays. The recording gone meanwhile
    // (the bubble went with it): nothing either.
    if (folder == juce::File() || !isSourceShown())
        return;

    // The export may have been started elsewhere while the dialog was open.
    if (exporterIsBusy())
    {
        showExporterBusy();
        return;
    }

    // Playback stops before the export starts.
    player->stop();

    // All four choices go to the exporter whatever the format: it uses what the format needs.
    ExportSettings chosen;
    // Item ids are read as values: 48 kHz gives 48000.0, 192 kbps gives 192 and 32 bits float
    // gives 32.
    chosen.extension = formatBox.getSelectedId() == wavId ? ".wav" : ".mp3";
    chosen.sampleRate = (double) rateBox.getSelectedId();
    chosen.bitrateKbps = bitRateBox.getSelectedId();
    chosen.bitDepth = sampleFormatBox.getSelectedId();
    exporter->settings.set (chosen);

    ExportRequest request;
    request.sourcePath = sourcePath.get();
    // Joined as text: getChildFile would read a name such as "~take" as a path of its own.
    request.destinationPath = juce::File::addTrailingSeparator (folder.getFullPathName()) + getOutputName();
    // The destination holds no extension; it travels in the settings' extension.
    request.startMs = startMs.get();
    request.endMs = endMs.get();
    exporter->start ({request});

    // The bubble closes only after a start; the cancel and busy paths above leave it up.
    closeCallOutBox();
}

juce::String ExportPopover::getOutputName() const
{
    // A blank name would make the folder itself the destination: the recording's name stands in.
    const auto typed = nameField.getText (true);

    // getText (true) returns the editor's text while the name is still being edited; a
    // whitespace-only name counts as blank, but a kept name is returned untrimmed.
    if (typed.trim().isNotEmpty())
        return typed;

    // E.g. a blank name for take1.wav gives take1.
    return juce::File (sourcePath.get()).getFileNameWithoutExtension();
}
