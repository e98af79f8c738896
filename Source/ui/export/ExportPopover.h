#pragma once

#include "device/Property.h"
#include "ui/export/FolderChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class AudioExporter;
class FilePlayer;

/**
    The small export form in a call-out bubble under the waveform panel's export buttons: output
    name (pre-filled with the recording's), WAV or MP3, rate, and the MP3 bit rate or the WAV
    sample format. Export asks for a folder, stops playback, hands the settings to the exporter,
    starts one file and closes the bubble. Built once by the waveform panel and re-used, so its
    choices (and, for the same recording, the name) last between openings. The bubble goes when
    the player's recording empties or changes under it (its unit was unplugged, say), and a
    folder answered after that starts nothing. Message thread only.
*/
class ExportPopover : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ComboBox::Listener,
                      public juce::Label::Listener
{
public:
    /** Drops the characters that file names on some systems cannot hold, and keeps the name at
        nameLimit characters, for typed and pasted text alike. */
    class NameFilter : public juce::TextEditor::InputFilter
    {
    public:
        juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;
    };

    /** The characters a name never holds. */
    static constexpr const char* removedCharacters = ".\"#@,;:<>*^|?\\/";
    static constexpr int nameLimit = 19;

    ExportPopover (AudioExporter& exporter,
                   FilePlayer& player,
                   std::unique_ptr<FolderChooser> folderChooser = createNativeFolderChooser());
    ~ExportPopover() override;

    /** The recording to export. */
    Property<juce::String> sourcePath;
    /** The range; empty = from the beginning, to the end. */
    Property<std::optional<std::int64_t>> startMs;
    Property<std::optional<std::int64_t>> endMs;

    /** Whether the program has the foreground; the bubble goes when it loses it. */
    std::function<bool()> isProgramInForeground = [] { return juce::Process::isForegroundProcess(); };

    /** What the waveform panel calls for an export button: the recording, the range (none for
        the whole recording) and the pressed button's bounds on the screen. */
    void open (const juce::String& recording,
               std::optional<std::int64_t> rangeStartMs,
               std::optional<std::int64_t> rangeEndMs,
               juce::Rectangle<int> screenArea);

    /** Opens the pop-over in a call-out bubble pointing at the area (screen coordinates),
        dismissing a bubble that still shows it. */
    void launch (juce::Rectangle<int> area);

    /** Dismisses the bubble that shows the pop-over, if any. */
    void closeCallOutBox();

    /** Replaces the way the folder is asked for (where no user answers the desktop's dialog); kept
        as it is while a dialog waits for its answer. */
    void setFolderChooser (std::unique_ptr<FolderChooser> chooser);

    /** The folder the folder dialog starts in: Documents, else the home folder. */
    static juce::File getInitialFolder();

    juce::Label& getNameField() { return nameField; }
    juce::ComboBox& getFormatBox() { return formatBox; }
    juce::ComboBox& getRateBox() { return rateBox; }
    juce::ComboBox& getBitRateBox() { return bitRateBox; }
    juce::ComboBox& getSampleFormatBox() { return sampleFormatBox; }
    juce::TextButton& getExportButton() { return exportButton; }

    void lookAndFeelChanged() override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

private:
    static std::unique_ptr<FolderChooser> createNativeFolderChooser();

    void sourcePathChanged (const juce::String& path);
    void playerFileChanged (const juce::String& path);
    bool isSourceShown() const;
    void folderChosen (const juce::File& folder);
    juce::String getOutputName() const;
    bool exporterIsBusy() const;
    void showExporterBusy();
    void setUpBox (juce::ComboBox& box, int selectedId, bool visible);

    AudioExporter* exporter;
    FilePlayer* player;
    juce::Label titleLabel;
    juce::Label nameField;
    juce::ComboBox formatBox, rateBox, bitRateBox, sampleFormatBox;
    juce::TextButton exportButton;
    std::unique_ptr<NameFilter> nameFilter;
    std::unique_ptr<FolderChooser> folderChooser;
    bool choosingFolder = false; // the folder dialog is waiting for the user
    ScopedConnection sourceConnection;
    ScopedConnection playerFileConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportPopover)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportPopover)
};
