/*
 * Lays out and drives the waveform view: thumbnail, marker strip, ruler, play head and selection,
 * plus the position and clock labels and two export buttons. The panel is the single source of the
 * view state they share. resized gives each child the play head's centre x, updateZoom gives them
 * a scale from the recording's length, and a 50 ms timer runs updatePosition to feed them the
 * position in samples or milliseconds. Drags and wheel turns on any child reach the panel as a
 * listener and seek the player. The selection range decides which export buttons show.
 */
#include "ui/waveform/WaveformPanel.h"

#include "UiResources.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "audio/library/PeakFilePath.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "audio/playback/FilePlayer.h"
#include "ui/export/ExportPopover.h"
#include "ui/waveform/ExportButton.h"
#include "ui/waveform/Markers.h"
#include "ui/waveform/PlayHead.h"
#include "ui/waveform/Selection.h"
#include "ui/waveform/Timeline.h"
#include "ui/waveform/WaveformThumbnail.h"
#include "ui/widgets/EmbeddedDrawable.h"
#include "ui/widgets/TimeTexts.h"

#include <cmath>

namespace
{
// Period of the timer that refreshes the position and scrolls held selection handles.
constexpr int timerIntervalMs = 50;
// Pixels a press must move before it counts as a drag that seeks.
constexpr int dragThreshold = 5;
// Screen pixels a handle held outside the strip moves per timer tick.
constexpr int edgeScrollPixels = 15;
// Pixels of view that one wheel unit scrolls.
constexpr float wheelPixels = 30.0f;
// The clock icon's ink in light appearance; dark appearance swaps it with white.
const juce::Colour clockInk (0xff565656);
} // namespace

WaveformPanel::WaveformPanel (FilePlayer& filePlayer,
                              juce::AudioFormatManager& formats,
                              Property<std::uint64_t>& nextJumpTarget,
                              Property<std::uint64_t>& previousJumpTarget,
                              AudioExporter& audioExporter,
                              ZelkCorvaneContents& scanner)
    : player (filePlayer), contents (scanner), playHead (std::make_unique<PlayHead>()),
      thumbnail (
          std::make_unique<WaveformThumbnail> (formats, std::make_unique<std::vector<LevelPoint>> (defaultLevelTable))),
      ruler (std::make_unique<Timeline> (recordingStartMs)),
      markerStrip (std::make_unique<Markers> (filePlayer, formats, nextJumpTarget, previousJumpTarget)),
      selection (std::make_unique<Selection> (filePlayer)),
      clockIcon (loadDrawable (UiResources::waveform_clock_svg, UiResources::waveform_clock_svgSize)),
      exportButton (std::make_unique<ExportButton> (juce::translate ("EXPORT"))),
      exportSelectionButton (std::make_unique<ExportButton> (juce::translate ("Export Selection"))),
      exportPopover (std::make_unique<ExportPopover> (audioExporter, filePlayer))
{
    setOpaque (true);
    thumbnail->mirrored.set (true);
    thumbnail->columnWidth.set (11);
    thumbnail->sampleRate.bindTo (player.sampleRate);

    for (juce::Component* child : {(juce::Component*) thumbnail.get(),
                                   (juce::Component*) ruler.get(),
                                   (juce::Component*) markerStrip.get(),
                                   (juce::Component*) playHead.get(),
                                   (juce::Component*) selection.get()})
    {
        // Each strip forwards its mouse events to the panel, so a drag anywhere in the view seeks.
        child->setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        child->addMouseListener (this, false);
        addAndMakeVisible (child);
    }

    for (auto* label : {&positionLabel, &clockLabel})
    {
        label->setOpaque (true);
        label->setJustificationType (juce::Justification::centredTop);
        addAndMakeVisible (label);
    }

    positionLabel.setFont (makeFont (bold, 52.0f));
    clockLabel.setFont (makeFont (bold, 18.0f));
    addAndMakeVisible (*clockIcon);

    exportButton->addListener (this);
    addAndMakeVisible (*exportButton);
    exportSelectionButton->style.set (ExportButton::RoundedLeft);
    exportSelectionButton->addListener (this);
    addAndMakeVisible (*exportSelectionButton);

    // Export requests go through this function; by default it opens the panel's own popover.
    launchExport = [this] (const ExportLaunch& l) { openExportPopover (l); };

    fileConnection = player.file.changed.connectMethodScoped (this, &WaveformPanel::loadRecording);
    selectionConnection =
        contents.selectedIndex.changed.connectMethodScoped (this, &WaveformPanel::onRecordingSelected);
    // Any change to the range re-evaluates which export buttons show and whether the highlight is
    // drawn.
    startConnection = selection->startMs.changed.connectScoped ([this] (std::uint64_t) { updateExportState(); });
    endConnection = selection->endMs.changed.connectScoped ([this] (std::uint64_t) { updateExportState(); });

    // Loads the file the player already holds and sets the colours before the timer starts.
    loadRecording (player.file.get());
    lookAndFeelChanged();
    startTimer (timerIntervalMs);
}

WaveformPanel::~WaveformPanel()
{
    // The timer stops first so no callback touches the children during teardown. The children are
    // then destroyed in the reverse of the order the initializer list creates them.
    stopTimer();
    fileConnection.reset();
    selectionConnection.reset();
    startConnection.reset();
    endConnection.reset();

    for (juce::Component* child : {(juce::Component*) thumbnail.get(),
                                   (juce::Component*) ruler.get(),
                                   (juce::Component*) markerStrip.get(),
                                   (juce::Component*) playHead.get(),
                                   (juce::Component*) selection.get()})
        child->removeMouseListener (this);

    exportPopover.reset();
    exportSelectionButton.reset();
    exportButton.reset();
    clockIcon.reset();
    selection.reset();
    markerStrip.reset();
    ruler.reset();
    thumbnail.reset();
    playHead.reset();
}

// Picks the tick spacing: under 30 s gives 1 s, under 80 s gives 5 s, under 1080 s gives 10 s,
// anything longer 30 s. updateZoom then fits ten ticks across a view.
int WaveformPanel::getTickSeconds (float lengthSeconds)
{
    if (lengthSeconds < 30.0f)
        return 1;

    if (lengthSeconds < 80.0f)
        return 5;

    if (lengthSeconds < 1080.0f)
        return 10;

    return 30;
}

void WaveformPanel::loadRecording (const juce::String& path)
{
    // Cleared first, so that the new scale meets an empty thumbnail and the same peak file loads anew.
    thumbnail->file.set ({});
    updateZoom();
    updatePosition();
    thumbnail->file.set (path.isEmpty() ? juce::String() : getPeakFilePath (path));

    const auto loaded = path.isNotEmpty();

    // The marker strip stays visible without a file, while the other view parts hide.
    for (juce::Component* child : {(juce::Component*) playHead.get(),
                                   (juce::Component*) thumbnail.get(),
                                   (juce::Component*) ruler.get(),
                                   (juce::Component*) selection.get()})
        child->setVisible (loaded);

    setMouseCursor (loaded ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void WaveformPanel::onRecordingSelected (int index)
{
    // -1 means no recording is selected, and the start time keeps its last value.
    if (index != -1)
        recordingStartMs.set (contents.getSelectedRecording().fileTimeMs);

    repaint();
}

void WaveformPanel::updateZoom()
{
    const auto tick = getTickSeconds (player.getLengthInSeconds());
    // Ten ticks span the view: a 60 s recording gets 5 s ticks, so 50000 ms across, and a
    // 1000-pixel strip gets 0.02 pixels per ms.
    const auto msAcrossView = (double) tick * 10000.0;

    // Before layout the widths are 0, which gives a scale of 0 that the ruler and the selection
    // treat as nothing to draw or drag.
    ruler->pixelsPerMs.set (ruler->getWidth() / msAcrossView);
    thumbnail->pixelsPerMs.set (thumbnail->getWidth() / msAcrossView);
    markerStrip->pixelsPerMs.set (markerStrip->getWidth() / msAcrossView);
    selection->pixelsPerMs.set (selection->getWidth() / msAcrossView);
    ruler->tickSeconds.set (tick);
}

double WaveformPanel::getPositionSeconds() const
{
    const auto rate = player.sampleRate.get();
    // Zero until the sample rate is known, avoiding a division by zero.
    return rate > 0.0 ? (double) player.getSamplePosition() / rate : 0.0;
}

void WaveformPanel::updatePosition()
{
    const auto sample = player.getSamplePosition();
    const auto ms = (std::uint64_t) (getPositionSeconds() * 1000.0);

    // The ruler and the selection work in milliseconds, the marker strip and the thumbnail in
    // samples.
    ruler->positionMs.set (ms);
    selection->positionMs.set (ms);
    markerStrip->position.set (sample);
    thumbnail->viewStart.set (sample);

    // From the sample position itself: the length times the position's fraction, in single precision, lands
    // just under a whole tenth for many lengths, and a jump to the marker at 1 s would show 00:00.9.
    const auto length = player.getLengthInSeconds();
    const auto seconds = getPositionSeconds();
    positionLabel.setText (formatTime ((float) seconds, true, length >= 3600.0f), juce::dontSendNotification);

    // A recording whose drive keeps no creation time (0) has no time of day to show.
    const auto start = recordingStartMs.get();
    // The start is cut to a whole second before the elapsed time is added, so the clock ticks over
    // with the elapsed seconds. A start at 10:00:00.700 plus 2.5 s shows 10:00:02, not 10:00:03.
    const juce::Time moment (start - start % 1000 + (juce::int64) (seconds * 1000.0));
    clockLabel.setText (start == 0 ? juce::String() : moment.toString (false, true, true, false),
                        juce::dontSendNotification);
}

void WaveformPanel::timerCallback()
{
    // Scrolls first, so the position it seeks is shown on the same tick.
    scrollSelectionEdge();
    updatePosition();
}

void WaveformPanel::scrollSelectionEdge()
{
    const auto handle = selection->dragHandle.get();

    if (handle == Selection::none || selection->pixelsPerMs.get() <= 0.0)
        return;

    // A held handle moves the milliseconds that 15 pixels span per tick: at 0.02 pixels per ms,
    // that is 750 ms.
    const auto step = (juce::int64) (edgeScrollPixels / selection->pixelsPerMs.get());
    const auto towardsStart = handle == Selection::leftHandleBefore || handle == Selection::rightHandleBefore;
    const auto delta = towardsStart ? -step : step;
    const auto lengthMs = (juce::int64) selection->getLengthMs();
    const auto start = (juce::int64) selection->startMs.get();
    const auto end = (juce::int64) selection->endMs.get();
    juce::int64 moved = 0;

    if (handle == Selection::leftHandleBefore || handle == Selection::leftHandleAfter)
    {
        // Held against the other handle and the recording, as in a drag.
        const auto newStart = juce::jlimit<juce::int64> (0, lengthMs, std::min (end, start + delta));
        selection->startMs.set ((std::uint64_t) newStart);
        moved = newStart - start;
    }
    else
    {
        const auto newEnd = juce::jlimit<juce::int64> (0, lengthMs, std::max (start, end + delta));
        selection->endMs.set ((std::uint64_t) newEnd);
        moved = newEnd - end;
    }

    // The view follows by the distance the handle actually moved, so the handle stays at the edge.
    // A handle stopped by a clamp moves nothing, and the scroll stops with it.
    seekSeconds ((float) (getPositionSeconds() + (double) moved / 1000.0));
}

void WaveformPanel::seekSeconds (float seconds)
{
    // No file, or an empty recording, leaves nothing to seek in.
    if (player.file.get().isEmpty() || player.getLengthInSamples() == 0)
        return;

    const auto length = player.getLengthInSeconds();

    if (length <= 0.0f)
        return;

    // Clamping to the length first makes drags and wheel turns past either end stop at that end.
    player.seekToFraction (juce::jlimit (0.0f, length, seconds) / length);
    updatePosition();
}

void WaveformPanel::mouseDown (const juce::MouseEvent&)
{
    // A press alone never seeks; the position at the press anchors the whole drag.
    dragging = false;
    dragStartSeconds = (float) getPositionSeconds();
}

void WaveformPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto dx = juce::roundToInt (e.position.x - e.mouseDownPosition.x);
    const auto k = thumbnail->pixelsPerMs.get();

    // Under five pixels from the press the drag is ignored, so a click does not nudge the
    // position.
    if (std::abs (dx) < dragThreshold || player.file.get().isEmpty() || k <= 0.0)
        return;

    // Playback pauses once per drag, and whether it was running is kept for the release.
    if (!dragging)
    {
        wasPlaying = player.isRunning();
        player.pause();
        dragging = true;
    }

    // Dragging right moves back in time: at 0.02 pixels per ms, a 100-pixel drag to the right
    // seeks 5 s earlier.
    seekSeconds ((float) (dragStartSeconds - dx / (k * 1000.0)));
}

void WaveformPanel::mouseUp (const juce::MouseEvent&)
{
    // Resumes only if this drag paused playback and nothing has restarted it since.
    if (dragging && wasPlaying && !player.isRunning())
        player.play();

    dragging = false;
}

void WaveformPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto k = thumbnail->pixelsPerMs.get();

    // A strip that the panel listens to also passes the turn up to its parent, the panel: only that one counts.
    if (k <= 0.0 || e.eventComponent != this)
        return;

    // The larger axis wins, so both vertical and horizontal wheels scroll; one unit moves 30
    // pixels of view, and a positive turn moves back in time.
    const auto delta = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    seekSeconds ((float) (getPositionSeconds() + (-wheelPixels * delta) / (k * 1000.0)));
}

void WaveformPanel::updateExportState()
{
    const auto lengthMs = selection->getLengthMs();
    const auto start = selection->startMs.get();
    const auto end = selection->endMs.get();
    // Only a non-empty range short of the whole recording counts. After a new file resets the
    // range to 0 and the full length, no selection exists.
    const auto exists = start != end && !(start == 0 && end == lengthMs);

    exportSelectionButton->setVisible (exists);
    // With both buttons shown they join, the selection button rounded on the left and the export
    // button on the right.
    exportButton->style.set (exists ? ExportButton::RoundedRight : ExportButton::Rounded);
    selection->active.set (exists);
}

void WaveformPanel::buttonClicked (juce::Button* button)
{
    if (button != exportButton.get() && button != exportSelectionButton.get())
        return;

    ExportLaunch launch;
    // A whole-file export leaves start and end unset.
    launch.sourcePath = player.file.get();

    if (button == exportSelectionButton.get())
    {
        launch.startMs = selection->startMs.get();
        launch.endMs = selection->endMs.get();
    }

    launch.screenBounds = button->getScreenBounds();

    // An empty launchExport drops the request.
    if (launchExport)
        launchExport (launch);
}

void WaveformPanel::openExportPopover (const ExportLaunch& launch)
{
    // Passes the optional range on as signed milliseconds, keeping an unset bound unset.
    const auto toMs = [] (std::optional<std::uint64_t> ms)
    { return ms.has_value() ? std::optional<std::int64_t> ((std::int64_t) *ms) : std::nullopt; };

    exportPopover->open (launch.sourcePath, toMs (launch.startMs), toMs (launch.endMs), launch.screenBounds);
}

void WaveformPanel::lookAndFeelChanged()
{
    thumbnail->backgroundColour.set (getColour (12));
    thumbnail->waveformColour.set (getColour (13));

    // Swaps the icon's ink between the clock colour and white; each direction only changes the
    // colour currently present.
    if (darkAppearance)
        clockIcon->replaceColour (clockInk, juce::Colours::white);
    else
        clockIcon->replaceColour (juce::Colours::white, clockInk);

    for (auto* label : {&positionLabel, &clockLabel})
    {
        label->setColour (juce::Label::textColourId, getColour (14));
        label->setColour (juce::Label::backgroundColourId, getColour (22));
        label->setColour (juce::Label::outlineColourId, getColour (22));
    }

    thumbnail->repaint();
    repaint();
}

void WaveformPanel::paint (juce::Graphics& g)
{
    g.setColour (getColour (22));
    g.fillRect (g.getClipBounds());
}

void WaveformPanel::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The top 73 pixels and up to 125 at the bottom stay outside the view, and the view keeps up
    // to 40 pixels of ruler under it. For h = 600: top 73, rest 402, ruler 40, view 362.
    const auto top = std::min (h, 73);
    const auto rest = h - top - std::min (h - top, 125);
    const auto rulerHeight = std::min (rest, 40);
    const auto viewHeight = rest - rulerHeight;

    ruler->setBounds (0, top + viewHeight, w, rulerHeight);
    markerStrip->setBounds (0, top, w, viewHeight);
    // A 17-pixel play head centred on the panel; the thumbnail and the selection start 17 pixels
    // lower, under its pointer.
    playHead->setBounds (w / 2 - 8, top, 17, viewHeight);
    thumbnail->setBounds (0, top + 17, w, std::max (0, viewHeight - 17));
    selection->setBounds (0, top + 17, w, std::max (0, viewHeight - 17));
    positionLabel.setBounds (0, 450, w, 52);
    clockLabel.setBounds (0, 515, w, 25);
    clockIcon->setBounds (218, 515, 20, 20);

    // The export buttons sit right-aligned 16 pixels from the edge, the selection button 1 pixel
    // left of the main one, each narrowed when the width runs out.
    const auto e1 = std::min (std::max (0, w - 16), exportButton->getIdealWidth());
    const auto x1 = w - 16 - e1;
    exportButton->setBounds (x1, 16, e1, 36);
    const auto e2 = std::min (x1 - 1, exportSelectionButton->getIdealWidth());
    exportSelectionButton->setBounds (x1 - 1 - e2, 16, std::max (0, e2), 36);

    // The play head's centre: for w = 1000, x 492 plus 8 gives 500.
    const auto playHeadX = playHead->getX() + 17 / 2;
    ruler->playHeadX.set (playHeadX);
    thumbnail->playHeadX.set (playHeadX);
    markerStrip->playHeadX.set (playHeadX);
    selection->playHeadX.set (playHeadX);
    // The widths just changed, so the scale is recomputed from them.
    updateZoom();
}
