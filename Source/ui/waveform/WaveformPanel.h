#pragma once

#include "device/Property.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class AudioExporter;
class ExportPopover;
class FilePlayer;
class WaveformThumbnail;
class ZelkCorvaneContents;

/**
    The view of the selected recording: its level as bars, a time ruler, the markers as flags, a
    range selection with two handles, a fixed play head in the middle, the play position in large
    digits with its wall-clock time, and the two export buttons. The position always sits under
    the play head and everything moves under it; dragging the view, the wheel, a selection handle
    held past the edge and the transport move the position. Message thread only.
*/
class WaveformPanel : public juce::Component, private juce::Timer, private juce::Button::Listener
{
public:
    class PlayHead;
    class ExportButton;
    class Timeline;
    class Markers;
    class Selection;

    /** What an export button asks the export pop-over for: the whole recording or a range. */
    struct ExportLaunch
    {
        juce::String sourcePath;
        std::optional<std::uint64_t> startMs, endMs;
        juce::Rectangle<int> screenBounds;
    };

    /** The jump targets belong to the right panel; the marker strip keeps them current. */
    WaveformPanel (FilePlayer& player,
                   juce::AudioFormatManager& formatManager,
                   Property<std::uint64_t>& nextJumpTarget,
                   Property<std::uint64_t>& previousJumpTarget,
                   AudioExporter& exporter,
                   ZelkCorvaneContents& contents);
    ~WaveformPanel() override;

    /** Wall-clock time of the selected recording's first sample, ms since 1970. */
    Property<juce::int64> recordingStartMs{0};

    /** What an export button does: opens the panel's export pop-over at the pressed button
        (openExportPopover) unless replaced. */
    std::function<void (const ExportLaunch&)> launchExport;

    /** Opens the export pop-over for the recording and range at the button's screen bounds. */
    void openExportPopover (const ExportLaunch& launch);

    /** The tick spacing in seconds for a recording of this length. */
    static int getTickSeconds (float lengthSeconds);

    WaveformThumbnail& getThumbnail() { return *thumbnail; }
    Timeline& getTimeline() { return *ruler; }
    Markers& getMarkers() { return *markerStrip; }
    Selection& getSelection() { return *selection; }
    juce::Label& getPositionLabel() { return positionLabel; }
    juce::Label& getClockLabel() { return clockLabel; }
    ExportButton& getExportButton() { return *exportButton; }
    ExportButton& getExportSelectionButton() { return *exportSelectionButton; }
    ExportPopover& getExportPopover() { return *exportPopover; }

    /** One step of the 50 ms timer: edge scrolling, then the position. */
    void timerCallback() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;

    void loadRecording (const juce::String& path);
    void onRecordingSelected (int index);
    void updateExportState();
    void updateZoom();
    void updatePosition();
    void seekSeconds (float seconds);
    void scrollSelectionEdge();
    double getPositionSeconds() const;

    FilePlayer& player;
    ZelkCorvaneContents& contents;
    std::unique_ptr<PlayHead> playHead;
    std::unique_ptr<WaveformThumbnail> thumbnail;
    std::unique_ptr<Timeline> ruler;
    std::unique_ptr<Markers> markerStrip;
    std::unique_ptr<Selection> selection;
    std::unique_ptr<juce::Drawable> clockIcon;
    juce::Label positionLabel;
    juce::Label clockLabel;
    std::unique_ptr<ExportButton> exportButton;
    std::unique_ptr<ExportButton> exportSelectionButton;
    std::unique_ptr<ExportPopover> exportPopover; // built once, re-used for every export
    float dragStartSeconds = 0.0f;
    bool dragging = false;
    bool wasPlaying = false;
    ScopedConnection fileConnection, selectionConnection, startConnection, endConnection, rateConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformPanel)
};
