#include "app/Fonts.h"
#include "app/Palette.h"
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/WaveformPanelRig.h"
#include "support/fixtures/SyntheticAudioFormat.h"
#include "support/fixtures/TestWavFile.h"
#include "ui/export/ExportPopover.h"
#include "ui/waveform/ExportButton.h"
#include "ui/waveform/PlayHead.h"
#include "ui/waveform/Selection.h"
#include "ui/waveform/Timeline.h"
#include "ui/waveform/WaveformThumbnail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace
{
constexpr double rate = 48000.0;

juce::MouseEvent
makeMouseEvent (juce::Component& component, juce::Point<float> position, juce::Point<float> downPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             {},
                             0.0f,
                             0.0f,
                             0.0f,
                             0.0f,
                             0.0f,
                             &component,
                             &component,
                             now,
                             downPosition,
                             now,
                             1,
                             position != downPosition);
}

/** The panel on recordings written by the test. */
class WaveformPanelTest : public ::testing::Test, protected WaveformPanelRig
{
protected:
    WaveformPanelTest()
    {
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
        formats.registerFormat (new SyntheticAudioFormat(), false);
    }

    /** A recording of this length that only describes itself: cheap at any length. */
    void loadSynthetic (double seconds)
    {
        SyntheticAudioFormat::Description d;
        d.length = (juce::int64) std::llround (seconds * rate);
        const auto file = folder.getChildFile ("REC" + juce::String (seconds) + ".synth");
        ASSERT_TRUE (SyntheticAudioFormat::write (file, d));
        player.file.set (file.getFullPathName());
    }

    /** A 40 s WAV recording at 1 kHz, and its peaks file with cue markers at these seconds, in this order. */
    void loadWithMarkers (const std::vector<int>& markerSeconds)
    {
        juce::AudioBuffer<float> silence (1, 40000);
        silence.clear();
        const auto recording = folder.getChildFile ("REC00002.wav");
        ASSERT_TRUE (TestWavFile::write (recording, silence, 1000.0));

        juce::StringPairArray metadata;
        metadata.set ("NumCuePoints", juce::String ((int) markerSeconds.size()));

        for (size_t i = 0; i < markerSeconds.size(); ++i)
        {
            metadata.set ("Cue" + juce::String ((int) i) + "Identifier", juce::String ((int) i + 1));
            metadata.set ("Cue" + juce::String ((int) i) + "Offset", juce::String (markerSeconds[i] * 1000));
        }

        const auto peaks = folder.getChildFile ("PEA00002.wav");
        peaks.deleteFile();
        auto stream = peaks.createOutputStream();
        ASSERT_NE (stream, nullptr);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), 1000.0, 1, 16, metadata, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
        writer.reset();

        player.file.set (recording.getFullPathName());
    }

    /** Moves the player and lets the panel's timer pass the position on. */
    void moveTo (std::uint64_t sample)
    {
        player.setPosition (sample);
        panel->timerCallback();
    }

    /** Presses on the bars at x 300 and drags to this x; releases there when asked. */
    void dragView (float toX, bool release = true)
    {
        auto& thumbnail = panel->getThumbnail();
        const juce::Point<float> down (300.0f, 50.0f), to (toX, 50.0f);
        panel->mouseDown (makeMouseEvent (thumbnail, down, down));

        if (to != down)
            panel->mouseDrag (makeMouseEvent (thumbnail, to, down));

        if (release)
            panel->mouseUp (makeMouseEvent (thumbnail, to, down));
    }

    TestWavFile::TemporaryFolder folder;
};

// ---------------------------------------------------------------------------------------------
// Layout at the size the window gives the panel

/** The panel's only child of this kind. */
template <typename Kind>
juce::Component& childOfKind (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (dynamic_cast<Kind*> (child) != nullptr)
            return *child;

    throw std::out_of_range ("no such child");
}

TEST_F (WaveformPanelTest, At584By560EveryPartHasItsRectangle)
{
    // The export buttons are as wide as their text in Regular 14 and 40 more, right-aligned 16 from the edge.
    const auto widthFor = [] (juce::Button& button)
    { return (int) std::ceil (makeFont (regular, 14.0f).getStringWidthFloat (button.getButtonText())) + 40; };
    const auto exportWidth = widthFor (panel->getExportButton());
    const auto selectionWidth = widthFor (panel->getExportSelectionButton());
    const auto exportX = 584 - 16 - exportWidth;

    const struct
    {
        const char* name;
        juce::Component& part;
        juce::Rectangle<int> bounds;
    } table[] = {
        {"marker strip", panel->getMarkers(), {0, 73, 584, 322}},
        {"thumbnail", panel->getThumbnail(), {0, 90, 584, 305}},
        {"selection", panel->getSelection(), {0, 90, 584, 305}},
        {"ruler", panel->getTimeline(), {0, 395, 584, 40}},
        {"play head", childOfKind<WaveformPanel::PlayHead> (*panel), {284, 73, 17, 322}},
        {"position label", panel->getPositionLabel(), {0, 450, 584, 52}},
        {"clock label", panel->getClockLabel(), {0, 515, 584, 25}},
        {"clock icon", childOfKind<juce::Drawable> (*panel), {218, 515, 20, 20}},
        {"export", panel->getExportButton(), {exportX, 16, exportWidth, 36}},
        {"export selection", panel->getExportSelectionButton(), {exportX - 1 - selectionWidth, 16, selectionWidth, 36}},
    };

    for (const auto& row : table)
        EXPECT_EQ (row.part.getBounds(), row.bounds) << row.name;

    // The play head's centre is where every strip puts the play position.
    EXPECT_EQ (panel->getTimeline().playHeadX.get(), 292);
    EXPECT_EQ (panel->getThumbnail().playHeadX.get(), 292);
    EXPECT_EQ (panel->getMarkers().playHeadX.get(), 292);
    EXPECT_EQ (panel->getSelection().playHeadX.get(), 292);
}

// ---------------------------------------------------------------------------------------------
// Zoom from the recording's length

struct ZoomCase : NamedCase
{
    double seconds;
    int tickSeconds;
};

class Zoom : public WaveformPanelTest, public ::testing::WithParamInterface<ZoomCase>
{
};

TEST_P (Zoom, TenTicksSpanTheView)
{
    loadSynthetic (GetParam().seconds);
    const auto tick = GetParam().tickSeconds;
    const auto expected = 584.0 / (tick * 10000.0);

    EXPECT_EQ (panel->getTimeline().tickSeconds.get(), tick);
    EXPECT_DOUBLE_EQ (panel->getTimeline().pixelsPerMs.get(), expected);
    EXPECT_DOUBLE_EQ (panel->getThumbnail().pixelsPerMs.get(), expected);
    EXPECT_DOUBLE_EQ (panel->getMarkers().pixelsPerMs.get(), expected);
    EXPECT_DOUBLE_EQ (panel->getSelection().pixelsPerMs.get(), expected);
}

INSTANTIATE_TEST_SUITE_P (Boundaries,
                          Zoom,
                          ::testing::Values (ZoomCase{{"JustUnder30s"}, 29.9, 1},
                                             ZoomCase{{"At30s"}, 30.0, 5},
                                             ZoomCase{{"JustUnder80s"}, 79.9, 5},
                                             ZoomCase{{"At80s"}, 80.0, 10},
                                             ZoomCase{{"JustUnder1080s"}, 1079.9, 10},
                                             ZoomCase{{"At1080s"}, 1080.0, 30}),
                          CaseName());

// ---------------------------------------------------------------------------------------------
// The ruler: a tick every 5 s of a 60 s recording (58.4 px apart), each with its elapsed and clock time

struct RulerCase : NamedCase
{
    double positionSeconds;
    int labelledSecond; // a tick whose labels are checked
    const char* elapsed;
    const char* clock; // the recording starts at 14:30:00
};

class Ruler : public WaveformPanelTest, public ::testing::WithParamInterface<RulerCase>
{
};

TEST_P (Ruler, TicksFromTheStartOnWithTheElapsedAndTheClockTime)
{
    const auto& c = GetParam();
    loadSynthetic (60.0);
    panel->recordingStartMs.set (juce::Time (2024, 1, 14, 14, 30, 0, 0, true).toMilliseconds());
    moveTo ((std::uint64_t) std::llround (c.positionSeconds * rate));
    auto& ruler = panel->getTimeline();
    ASSERT_EQ (ruler.getBounds(), juce::Rectangle<int> (0, 395, 584, 40));
    const auto image = ruler.createComponentSnapshot (ruler.getLocalBounds());
    const auto background = getColour (22);

    // A moment t lies at 292 + (t - position) x 584 / 50000: ticks on every multiple of 5 s from 0 on.
    const auto xOf = [&c] (double ms) { return 292.0 + (ms - c.positionSeconds * 1000.0) * 584.0 / 50000.0; };
    std::vector<float> coverage (584, 0.0f); // of each column by a tick 1 px wide
    for (double ms = 0.0; xOf (ms) < 584.0; ms += 5000.0)
    {
        const auto x = xOf (ms);
        if (x <= -1.0)
            continue;
        const auto column = (int) std::floor (x);
        if (column >= 0)
            coverage[(size_t) column] += (float) (1.0 - (x - column));
        if (column + 1 < 584)
            coverage[(size_t) column + 1] += (float) (x - column);
    }

    // Over the labels (the top rows hold only the ticks): ink where a tick covers most of a column, none
    // where none does.
    for (int x = 0; x < 584; ++x)
    {
        const auto inked = image.getPixelAt (x, 5) != background;
        if (coverage[(size_t) x] >= 0.5f)
        {
            EXPECT_TRUE (inked) << "no tick at x " << x;
        }
        else if (coverage[(size_t) x] == 0.0f)
        {
            EXPECT_FALSE (inked) << "ink at x " << x;
        }
    }

    // Nothing at all left of the recording's start: no tick, no label.
    for (int x = 0; x < (int) std::floor (xOf (0.0)); ++x)
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ (image.getPixelAt (x, y), background) << x << ", " << y;

    // The labels of the chosen tick, in the 54 px after it: the elapsed time in Regular 14 above its clock
    // time in Regular 10, both at the bottom left of their boxes.
    const auto labelX = (int) xOf (c.labelledSecond * 1000.0) + 4;
    juce::Image expected (juce::Image::ARGB, 584, 40, true);
    {
        juce::Graphics g (expected);
        g.fillAll (background);
        g.setColour (getColour (11));
        g.setFont (makeFont (regular, 14.0f));
        g.drawText (c.elapsed, labelX, 1, 54, 27, juce::Justification::bottomLeft, true);
        g.setFont (makeFont (regular, 10.0f));
        g.drawText (c.clock, labelX, 1, 54, 39, juce::Justification::bottomLeft, true);
    }

    int differing = 0;
    for (int x = labelX; x < labelX + 54; ++x)
        for (int y = 0; y < 40; ++y)
            differing += image.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0) << "the labels at x " << labelX << " are not " << c.elapsed << " over " << c.clock;
}

INSTANTIATE_TEST_SUITE_P (Positions,
                          Ruler,
                          ::testing::Values (RulerCase{{"AtTheStart"}, 0.0, 0, "00:00", "14:30:00"},
                                             RulerCase{{"MidRecording"}, 37.3, 15, "00:15", "14:30:15"}),
                          CaseName());

// ---------------------------------------------------------------------------------------------
// Jump targets from markers stored out of order (20 s, 5 s, 12 s)

struct TargetCase : NamedCase
{
    double positionSeconds; // negative: the very end
    std::uint64_t previous;
    std::uint64_t next;
};

constexpr std::uint64_t at (int seconds)
{
    return (std::uint64_t) seconds * 48000;
}

class JumpTargets : public WaveformPanelTest, public ::testing::WithParamInterface<TargetCase>
{
};

TEST_P (JumpTargets, AreTheNearestMarkersAroundThePosition)
{
    loadWithMarkers ({20, 5, 12});
    const auto& c = GetParam();
    const auto length = player.getLengthInSamples();
    ASSERT_EQ (length, at (40));

    moveTo (1); // away from the start, so that every case below is a change of position
    moveTo (c.positionSeconds < 0 ? length : (std::uint64_t) (c.positionSeconds * rate));

    EXPECT_EQ (panel->getMarkers().getMarkers().positions, (std::vector<std::uint64_t>{at (5), at (12), at (20)}));
    EXPECT_EQ (previousTarget.get(), c.previous);
    EXPECT_EQ (nextTarget.get(), c.next == 0 ? length : c.next);
}

INSTANTIATE_TEST_SUITE_P (Positions,
                          JumpTargets,
                          ::testing::Values (TargetCase{{"AtTheStart"}, 0.0, noJumpTarget, at (5)},
                                             TargetCase{{"BetweenTwo"}, 8.0, at (5), at (12)},
                                             TargetCase{{"OnAMarker"}, 12.0, at (5), at (20)},
                                             TargetCase{{"AfterTheLast"}, 25.0, at (20), 0},
                                             TargetCase{{"AtTheEnd"}, -1.0, at (20), noJumpTarget}),
                          CaseName());

TEST_F (WaveformPanelTest, WithoutMarkersTheTargetsAreTheStartAndTheEndExceptAtThem)
{
    loadWithMarkers ({});
    const auto length = player.getLengthInSamples();
    EXPECT_EQ (previousTarget.get(), noJumpTarget);
    EXPECT_EQ (nextTarget.get(), length);

    moveTo (at (10));
    EXPECT_EQ (previousTarget.get(), 0u);
    EXPECT_EQ (nextTarget.get(), length);

    moveTo (length);
    EXPECT_EQ (previousTarget.get(), 0u);
    EXPECT_EQ (nextTarget.get(), noJumpTarget);
}

TEST_F (WaveformPanelTest, MarkersAfterThePositionAreDrawnRightOfThePlayHead)
{
    loadWithMarkers ({20, 5, 12});
    moveTo (at (10));
    auto& markers = panel->getMarkers();
    const auto playHead = markers.playHeadX.get();
    ASSERT_EQ (playHead, 292);

    // Ten ticks of 5 s span 584 pixels: the 12 s marker lies 2 s (23.36 px) right of the play head.
    const auto after = markers.getMarkerX (at (12));
    const auto before = markers.getMarkerX (at (5));
    EXPECT_NEAR (after, 292.0f + 23.36f, 0.01f);
    EXPECT_NEAR (before, 292.0f - 58.4f, 0.01f);

    const auto image = markers.createComponentSnapshot (markers.getLocalBounds());
    const auto red = [&image] (float x) { return image.getPixelAt ((int) x + 1, 40).getRed() > 200; };
    EXPECT_TRUE (red (after));
    EXPECT_TRUE (red (before));
    EXPECT_FALSE (red (292.0f - 23.36f));
}

TEST_F (WaveformPanelTest, AfterANewFileTheMarkersShowAtItsScaleWithoutAMove)
{
    loadSynthetic (10.0);          // one-second ticks: ten seconds across the view
    loadWithMarkers ({20, 5, 12}); // five-second ticks, still at 0

    auto& markers = panel->getMarkers();
    EXPECT_EQ (markers.getLastVisible(), 2);

    const auto image = markers.createComponentSnapshot (markers.getLocalBounds());
    EXPECT_GT (image.getPixelAt ((int) markers.getMarkerX (at (20)) + 1, 40).getRed(), 200);
}

// ---------------------------------------------------------------------------------------------
// The selection's handles

class SelectionTest : public WaveformPanelTest
{
protected:
    /** The pointer lands on whole screen pixels: 50 s across 584 px. */
    static constexpr double onePixelMs = 50000.0 / 584.0;

    /** Drags a handle to this x of the selection strip (in the strip's coordinates). */
    void dragHandle (juce::DrawableButton& handle, float stripX)
    {
        auto& selection = panel->getSelection();
        const auto inHandle = handle.getLocalPoint (&selection, juce::Point<float> (stripX, 20.0f));
        selection.mouseDown (makeMouseEvent (handle, {2.0f, 20.0f}, {2.0f, 20.0f}));
        selection.mouseDrag (makeMouseEvent (handle, inHandle, {2.0f, 20.0f}));
    }
};

TEST_F (SelectionTest, HandlesNeverCrossAndStayWithinTheRecording)
{
    loadSynthetic (60.0); // 5 s ticks: 50 s across 584 px
    auto& selection = panel->getSelection();
    EXPECT_EQ (selection.startMs.get(), 0u);
    EXPECT_EQ (selection.endMs.get(), 60000u);
    EXPECT_FALSE (selection.active.get());

    dragHandle (selection.getLeftHandle(), 2.0f); // before the start
    EXPECT_EQ (selection.startMs.get(), 0u);

    moveTo (at (55));
    dragHandle (selection.getRightHandle(), 580.0f); // past the end
    EXPECT_EQ (selection.endMs.get(), 60000u);

    dragHandle (selection.getRightHandle(), 292.0f + 4.0f * 11.68f); // 4 s after the position
    EXPECT_NEAR ((double) selection.endMs.get(), 59000.0, onePixelMs);

    dragHandle (selection.getLeftHandle(), 400.0f); // right of the right handle
    EXPECT_EQ (selection.startMs.get(), selection.endMs.get());

    dragHandle (selection.getRightHandle(), 100.0f); // left of the left handle
    EXPECT_EQ (selection.endMs.get(), selection.startMs.get());
}

namespace
{
/** A handle resting at a fraction of a pixel, dropped on the play head (a whole pixel, as a pointer is). */
struct DropOnPlayHeadCase
{
    const char* name;
    double lengthSeconds;
    double positionSeconds;
    bool leftHandle;

    friend void PrintTo (const DropOnPlayHeadCase& c, std::ostream* out) { *out << c.name; }
};

class DropOnPlayHead : public SelectionTest, public ::testing::WithParamInterface<DropOnPlayHeadCase>
{
};
} // namespace

TEST_P (DropOnPlayHead, TheEdgeTakesThePositionToTheMillisecond)
{
    const auto& c = GetParam();
    loadSynthetic (c.lengthSeconds);
    moveTo ((std::uint64_t) std::llround (c.positionSeconds * rate));
    auto& selection = panel->getSelection();

    dragHandle (c.leftHandle ? selection.getLeftHandle() : selection.getRightHandle(), 292.0f);

    const auto expected = (std::uint64_t) std::llround (c.positionSeconds * 1000.0);
    EXPECT_EQ (c.leftHandle ? selection.startMs.get() : selection.endMs.get(), expected);
}

INSTANTIATE_TEST_SUITE_P (Table,
                          DropOnPlayHead,
                          ::testing::Values (DropOnPlayHeadCase{"startAtTheFirstMarkerOf4s", 4.0233, 0.96, true},
                                             DropOnPlayHeadCase{"endAtTheSecondMarkerOf4s", 4.0233, 1.984, false},
                                             DropOnPlayHeadCase{"startAt7_3sOf10s", 10.0, 7.3, true},
                                             DropOnPlayHeadCase{"endAt21_7sOf60s", 60.0, 21.7, false},
                                             DropOnPlayHeadCase{"startAt333_3sOf20min", 1200.0, 333.3, true}),
                          CaseName());

TEST_F (SelectionTest, ARangeIsHighlightedAndShowsTheSegmentedExportButtons)
{
    loadSynthetic (60.0);
    auto& selection = panel->getSelection();
    EXPECT_FALSE (panel->getExportSelectionButton().isVisible());
    EXPECT_EQ (panel->getExportButton().style.get(), WaveformPanel::ExportButton::Rounded);

    moveTo (at (20));
    dragHandle (selection.getLeftHandle(), 292.0f - 58.4f); // 5 s before the position: 15 s

    EXPECT_NEAR ((double) selection.startMs.get(), 15000.0, onePixelMs);
    EXPECT_TRUE (selection.active.get());
    EXPECT_TRUE (panel->getExportSelectionButton().isVisible());
    EXPECT_EQ (panel->getExportButton().style.get(), WaveformPanel::ExportButton::RoundedRight);
    EXPECT_LT (panel->getExportSelectionButton().getRight(), panel->getExportButton().getX());

    const auto image = selection.createComponentSnapshot (selection.getLocalBounds());
    EXPECT_GT (image.getPixelAt (300, 100).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (200, 100).getAlpha(), 0);

    // The same range as the whole recording again is no selection.
    selection.startMs.set (0);
    EXPECT_FALSE (selection.active.get());
    EXPECT_FALSE (panel->getExportSelectionButton().isVisible());
}

TEST_F (SelectionTest, AHandleHeldLeftOfTheStripScrollsTheViewAndTheHandleTogether)
{
    loadSynthetic (60.0);
    auto& selection = panel->getSelection();
    moveTo (at (30));
    selection.startMs.set (25000);

    const auto& handle = selection.getLeftHandle();
    selection.mouseDrag (makeMouseEvent (selection.getLeftHandle(),
                                         handle.getLocalPoint (&selection, juce::Point<float> (-30.0f, 20.0f)),
                                         {2.0f, 20.0f}));
    EXPECT_EQ (selection.dragHandle.get(), WaveformPanel::Selection::leftHandleBefore);

    panel->timerCallback();

    // 15 pixels at 584 px per 50 s are 1284 ms.
    EXPECT_EQ (selection.startMs.get(), 25000u - 1284u);
    EXPECT_NEAR ((double) player.getSamplePosition(), (30.0 - 1.284) * rate, 48.0);

    selection.mouseUp (makeMouseEvent (selection.getLeftHandle(), {2.0f, 20.0f}, {2.0f, 20.0f}));
    EXPECT_EQ (selection.dragHandle.get(), WaveformPanel::Selection::none);
}

// ---------------------------------------------------------------------------------------------
// Dragging the view

TEST_F (WaveformPanelTest, ADragUnderFivePixelsNeitherMovesNorPauses)
{
    loadSynthetic (60.0);
    moveTo (at (30));
    player.play();
    dragView (304.4f);

    EXPECT_TRUE (player.isRunning());
    EXPECT_EQ (player.getSamplePosition(), at (30));
}

TEST_F (WaveformPanelTest, ADragWhilePlayingPausesFollowsTheMouseAndResumes)
{
    loadSynthetic (60.0);
    moveTo (at (30));
    player.play();
    dragView (358.4f, false);

    // 58 pixels to the right at 584 px per 50 s: the recording moves 4.966 s back.
    EXPECT_FALSE (player.isRunning());
    EXPECT_NEAR ((double) player.getSamplePosition(), (30.0 - 58.0 / 11.68) * rate, 48.0);

    panel->mouseUp (makeMouseEvent (panel->getThumbnail(), {358.4f, 50.0f}, {300.0f, 50.0f}));
    EXPECT_TRUE (player.isRunning());
}

TEST_F (WaveformPanelTest, ADragWhilePausedStaysPausedAndAClickNeverPlays)
{
    loadSynthetic (60.0);
    moveTo (at (30));
    dragView (300.0f);
    EXPECT_FALSE (player.isRunning());

    dragView (200.0f);
    EXPECT_FALSE (player.isRunning());
    EXPECT_GT (player.getSamplePosition(), at (30));
}

TEST_F (WaveformPanelTest, TheWheelMovesThirtyPixelsPerUnitAndStopsAtTheStart)
{
    loadSynthetic (60.0);
    moveTo (at (30));
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    panel->mouseWheelMove (makeMouseEvent (*panel, {300.0f, 100.0f}, {300.0f, 100.0f}), wheel);
    EXPECT_NEAR ((double) player.getSamplePosition(), (30.0 - 30.0 / 11.68) * rate, 48.0);

    wheel.deltaY = 100.0f;
    panel->mouseWheelMove (makeMouseEvent (*panel, {300.0f, 100.0f}, {300.0f, 100.0f}), wheel);
    EXPECT_EQ (player.getSamplePosition(), 0u);
}

TEST_F (WaveformPanelTest, OneWheelUnitOverTheBarsMovesThirtyPixelsOnceAsTheWindowDeliversIt)
{
    // The panel listens to the strips over the bars, which also pass a wheel turn up to it: it must count once.
    loadSynthetic (60.0);
    moveTo (at (30));
    panel->setVisible (true);
    panel->addToDesktop (0);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;

    const auto overTheBars = panel->getSelection().getBounds().getCentre().toFloat();
    panel->getPeer()->handleMouseWheel (
        juce::MouseInputSource::InputSourceType::mouse, overTheBars, juce::Time::currentTimeMillis(), wheel);
    EXPECT_NEAR ((double) player.getSamplePosition(), (30.0 - 30.0 / 11.68) * rate, 48.0);

    // Over the position label, where nothing else listens, the same.
    const auto overTheLabel = panel->getPositionLabel().getBounds().getCentre().toFloat();
    panel->getPeer()->handleMouseWheel (
        juce::MouseInputSource::InputSourceType::mouse, overTheLabel, juce::Time::currentTimeMillis() + 1, wheel);
    EXPECT_NEAR ((double) player.getSamplePosition(), (30.0 - 2.0 * 30.0 / 11.68) * rate, 48.0);
    panel->removeFromDesktop();
}

// ---------------------------------------------------------------------------------------------
// Texts, export, no output rate, lifetime

TEST_F (WaveformPanelTest, ThePositionShowsTenthsAndHoursForLongRecordings)
{
    loadSynthetic (90.0);
    moveTo ((std::uint64_t) (83.4 * rate));
    EXPECT_EQ (panel->getPositionLabel().getText(), "01:23.4");

    loadSynthetic (4000.0);
    moveTo ((std::uint64_t) (307.2 * rate));
    EXPECT_EQ (panel->getPositionLabel().getText(), "0:05:07.2");
}

namespace
{
/** A position exactly on a whole tenth of a recording of some length, and what the labels show there. */
struct ExactPositionCase
{
    const char* name;
    double lengthSeconds;
    double positionSeconds;
    const char* position;

    friend void PrintTo (const ExactPositionCase& c, std::ostream* out) { *out << c.name; }
};

class ExactPosition : public WaveformPanelTest, public ::testing::WithParamInterface<ExactPositionCase>
{
};
} // namespace

TEST_P (ExactPosition, ShowsTheTenthAndTheSecondItIsOnNotTheOneBefore)
{
    // The position as a fraction of the length, times the length in single precision, comes out just under the
    // tenth for many lengths: the labels take the sample position itself.
    const auto& c = GetParam();
    loadSynthetic (c.lengthSeconds);
    panel->recordingStartMs.set (juce::Time (2024, 2, 14, 9, 30, 0, 0, false).toMilliseconds());
    moveTo ((std::uint64_t) std::llround (c.positionSeconds * rate));

    EXPECT_EQ (panel->getPositionLabel().getText(), c.position);
    const juce::Time expectedClock (juce::Time (2024, 2, 14, 9, 30, 0, 0, false).toMilliseconds() +
                                    (juce::int64) std::llround (c.positionSeconds * 1000.0));
    EXPECT_EQ (panel->getClockLabel().getText(), expectedClock.toString (false, true, true, false));
}

INSTANTIATE_TEST_SUITE_P (Table,
                          ExactPosition,
                          ::testing::Values (ExactPositionCase{"firstMarkerOf4s", 3.9716, 1.0, "00:01.0"},
                                             ExactPositionCase{"secondMarkerOf4s", 3.9716, 2.0, "00:02.0"},
                                             ExactPositionCase{"tenthOf7s", 7.0, 0.3, "00:00.3"},
                                             ExactPositionCase{"minuteOf90s", 90.0, 60.0, "01:00.0"},
                                             ExactPositionCase{"endOf3s", 3.0, 3.0, "00:03.0"},
                                             ExactPositionCase{"secondOf11s", 11.3, 7.0, "00:07.0"}),
                          CaseName());

// A drive that keeps no creation time gives the recording a start of 0: no time of day in the
// clock label nor under the ruler's ticks, where a real start shows one in both.
TEST_F (WaveformPanelTest, WithoutACreationTimeNoTimeOfDayShows)
{
    loadSynthetic (60.0);
    const auto inkUnderTheTicks = [this]
    {
        auto& ruler = panel->getTimeline();
        const auto image = ruler.createComponentSnapshot (ruler.getLocalBounds());
        auto ink = 0;

        // The ticks and the elapsed times end at y 28; below them only the times of day.
        for (int y = 29; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y) != getColour (22) ? 1 : 0;

        return ink;
    };

    panel->recordingStartMs.set (juce::Time (2024, 2, 14, 9, 30, 0, 0, false).toMilliseconds());
    moveTo ((std::uint64_t) (12.0 * rate));
    ASSERT_TRUE (panel->getClockLabel().getText().isNotEmpty());
    ASSERT_GT (inkUnderTheTicks(), 0);

    panel->recordingStartMs.set (0);
    moveTo ((std::uint64_t) (13.0 * rate));
    EXPECT_EQ (panel->getClockLabel().getText(), "");
    EXPECT_EQ (inkUnderTheTicks(), 0);
}

TEST_F (WaveformPanelTest, TheExportButtonsAskForTheRecordingOrTheRange)
{
    loadSynthetic (60.0);
    std::vector<WaveformPanel::ExportLaunch> launches;
    panel->launchExport = [&launches] (const WaveformPanel::ExportLaunch& l) { launches.push_back (l); };
    panel->getSelection().startMs.set (1000);
    panel->getSelection().endMs.set (2500);

    panel->getExportButton().triggerClick();
    panel->getExportSelectionButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([&launches] { return launches.size() == 2; }));

    EXPECT_EQ (launches[0].sourcePath, player.file.get());
    EXPECT_FALSE (launches[0].startMs.has_value());
    EXPECT_FALSE (launches[0].endMs.has_value());
    EXPECT_EQ (launches[1].startMs, std::optional<std::uint64_t> (1000));
    EXPECT_EQ (launches[1].endMs, std::optional<std::uint64_t> (2500));
}

TEST_F (WaveformPanelTest, TheExportButtonsOpenThePanelsPopoverForTheRecordingOrTheRange)
{
    loadSynthetic (60.0);
    auto& popover = panel->getExportPopover();
    panel->getSelection().startMs.set (1000);
    panel->getSelection().endMs.set (2500);

    panel->getExportSelectionButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([&popover]
                                        { return popover.findParentComponentOfClass<juce::CallOutBox>() != nullptr; }));
    EXPECT_EQ (popover.sourcePath.get(), player.file.get());
    EXPECT_EQ (popover.startMs.get(), std::optional<std::int64_t> (1000));
    EXPECT_EQ (popover.endMs.get(), std::optional<std::int64_t> (2500));

    panel->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([&popover] { return !popover.startMs.get().has_value(); }));
    EXPECT_FALSE (popover.endMs.get().has_value());
    EXPECT_NE (popover.findParentComponentOfClass<juce::CallOutBox>(), nullptr);

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    MessagePump::dispatchPending();
}

TEST_F (WaveformPanelTest, WithoutAnOutputRateNothingIsDividedByZero)
{
    player.sampleRate.set (0.0);
    loadSynthetic (60.0);
    moveTo (at (1));
    panel->mouseWheelMove (makeMouseEvent (*panel, {300.0f, 100.0f}, {300.0f, 100.0f}), juce::MouseWheelDetails{});

    EXPECT_EQ (panel->getThumbnail().getSamplesPerColumn(), 0.0);
    EXPECT_EQ (panel->getTimeline().positionMs.get(), 0u);
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 584);
}

TEST_F (WaveformPanelTest, ThePanelLetsGoOfThePlayerAndTheListWhenItGoes)
{
    loadSynthetic (10.0);
    panel.reset();

    player.file.set ({});
    contents.selectedIndex.set (3);
    SUCCEED(); // reaching a destroyed panel would be a use after free (the sanitizer build finds it)
}
} // namespace
