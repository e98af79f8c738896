/*
 * Tests the waveform thumbnail in six areas: mapping sample levels through a decibel table, laying
 * out and recycling three screen-wide blocks around the view start, per-column peak values at
 * several scales, limits on painting, sizes that leave nothing to draw, and the background
 * worker's lifetime. Most fixture tests write a peaks file with EggFileWriter, set the thumbnail's
 * properties, and set the file. They pump messages until the source is ready, then stop the worker
 * so the test drives computeColumns itself. The worker tests let the thread run and pump messages
 * until every block reports done. Slow-opening tests register a format whose reader opens over
 * several seconds, to check that a new file or destruction waits for the worker.
 */
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fixtures/EggFileWriter.h"
#include "support/fixtures/SlowOpeningAudioFormat.h"
#include "support/fixtures/TestWavFile.h"
#include "ui/waveform/WaveformThumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

namespace
{
// ---------------------------------------------------------------------------------------------
// The level table

struct LevelCase : NamedCase
{
    // value goes into mapLevel, withTable picks defaultLevelTable or a null table, and expected is
    // compared within 1e-4.
    float value;
    bool withTable;
    float expected;
};

class MapLevel : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P (MapLevel, MapsDecibelsThroughTheTable)
{
    const auto& c = GetParam();
    // With a null table the value comes back unchanged, as the NoTableKeepsTheValue case shows,
    // sign included.
    EXPECT_NEAR (mapLevel (c.value, c.withTable ? &defaultLevelTable : nullptr), c.expected, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (
    Values,
    MapLevel,
    ::testing::Values (LevelCase{{"Zero"}, 0.0f, true, 0.0f},
                       LevelCase{{"FullScale"}, 1.0f, true, 1.0f},
                       LevelCase{{"AboveFullScale"}, 2.0f, true, 1.0f},
                       LevelCase{{"NegativeFullScale"}, -1.0f, true, -1.0f},
                       LevelCase{{"Minus6dB"}, 0.501187f, true, 0.616f},
                       LevelCase{{"Minus20dBBetweenPoints"}, 0.1f, true, 0.232f + 0.192f * 4.0f / 12.0f},
                       LevelCase{{"NegativeMinus20dB"}, -0.1f, true, -(0.232f + 0.192f * 4.0f / 12.0f)},
                       LevelCase{{"Minus60dBIsTheFloor"}, 0.001f, true, 0.0f},
                       LevelCase{{"BelowTheTable"}, 0.0001f, true, 0.0f},
                       LevelCase{{"TinyCountsAsMinus100"}, 1.0e-6f, true, 0.0f},
                       LevelCase{{"NoTableKeepsTheValue"}, -0.3f, false, -0.3f}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// A thumbnail on a peaks file, with the worker stopped so that the test computes the columns itself.

constexpr double outputRate = 48000.0;
// At a width of 10 * columnWidth = 110 px a screen holds exactly ten columns.
constexpr int columnWidth = 11;

class ThumbnailTest : public ::testing::Test
{
protected:
    // The EGG format must be registered before any .EGG file is set; false keeps it from becoming
    // the manager's default format.
    ThumbnailTest() { formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false); }

    juce::String writePeaks (const std::vector<std::uint8_t>& peaks)
    {
        const auto file = folder.getChildFile ("PEA00001.EGG");
        EggFileWriter writer;

        // Peaks are handed to the writer in chunks of at most 200, so 450 peaks go in as 200, 200
        // and 50.
        for (size_t i = 0; i < peaks.size(); i += 200)
            writer.addPeaks (std::vector<std::uint8_t> (
                peaks.begin() + (std::ptrdiff_t) i, peaks.begin() + (std::ptrdiff_t) std::min (peaks.size(), i + 200)));

        EXPECT_TRUE (writer.writeTo (file));
        return file.getFullPathName();
    }

    /** Loads the file at a scale of `screenSamples` output samples across `width` pixels, the worker stopped. */
    void load (const juce::String& path, int width, double screenSamples, std::uint64_t view = 0, bool mirrored = false)
    {
        thumbnail.columnWidth.set (columnWidth);
        thumbnail.mirrored.set (mirrored);
        thumbnail.sampleRate.set (outputRate);
        thumbnail.setSize (width, 100);
        thumbnail.viewStart.set (view);
        // Pixels per millisecond is width over screen duration: 110 px over 30720 samples at 48
        // kHz (640 ms) gives 0.171875.
        thumbnail.pixelsPerMs.set (width / (screenSamples / outputRate * 1000.0));
        open (path);
        // Stopping the worker once the source is ready leaves all column work to computeAll, so
        // results do not race with the thread.
        thumbnail.stopThread (500);
    }

    /** Sets the file and waits until the worker has opened it and the message thread has laid it out. */
    void open (const juce::String& path)
    {
        thumbnail.file.set (path);
        // An ASSERT failure here returns only from open, and the calling test goes on running.
        ASSERT_TRUE (MessagePump::runUntil ([this] { return thumbnail.isSourceReady(); }));
    }

    void computeAll()
    {
        // computeColumns returns true once no work is left; the pass cap keeps a thumbnail that
        // never finishes from hanging the test.
        for (int pass = 0; pass < 100000 && !thumbnail.computeColumns(); ++pass)
        {
        }
    }

    std::vector<std::uint64_t> getStarts() const
    {
        std::vector<std::uint64_t> starts;

        for (const auto& block : thumbnail.getBlocks())
            starts.push_back (block.start);

        return starts;
    }

    juce::AudioFormatManager formats;
    TestWavFile::TemporaryFolder folder;
    // The fixture thumbnail gets its own copy of defaultLevelTable; the second thumbnails made in
    // later tests pass nullptr instead.
    WaveformThumbnail thumbnail{formats, std::make_unique<std::vector<LevelPoint>> (defaultLevelTable)};
};

// ---------------------------------------------------------------------------------------------
// Block layout and recycling: 10 columns of one peak each, one screen = 30720 samples, 100 peaks.

struct LayoutCase : NamedCase
{
    std::uint64_t initialView;
    std::uint64_t newView;
    std::vector<std::uint64_t> expectedStarts;
};

class BlockLayout : public ThumbnailTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (BlockLayout, CoversTheScreensAroundTheView)
{
    const auto& c = GetParam();
    // 100 peaks at 3072 samples each make 307200 samples, ten screens. Setting viewStart after
    // load lays out or recycles blocks without computing any columns.
    load (writePeaks (std::vector<std::uint8_t> (100, 128)), 10 * columnWidth, 30720.0, c.initialView);
    thumbnail.viewStart.set (c.newView);

    EXPECT_EQ (getStarts(), c.expectedStarts);

    for (const auto& block : thumbnail.getBlocks())
        EXPECT_EQ (block.values.size(), 10u);
}

// Blocks start one screen before the screen holding the view. View 100000 lies in the screen at
// 92160 (100000 / 30720 = 3.25), so the blocks are 61440, 92160 and 122880. A view in the last
// block shifts by one screen, unless that block is already the last screen at 276480.
INSTANTIATE_TEST_SUITE_P (
    Cases,
    BlockLayout,
    ::testing::Values (LayoutCase{{"MiddleBlockChangesNothing"}, 0, 40000, {0, 30720, 61440}},
                       LayoutCase{{"LastBlockRecyclesTheFirstToTheEnd"}, 0, 70000, {30720, 61440, 92160}},
                       LayoutCase{{"FirstBlockRecyclesTheLastToTheFront"}, 100000, 65000, {30720, 61440, 92160}},
                       LayoutCase{{"FirstBlockAtZeroStays"}, 40000, 10000, {0, 30720, 61440}},
                       LayoutCase{{"LastBlockAtTheEndStays"}, 250000, 290000, {215040, 245760, 276480}},
                       LayoutCase{{"JumpOutsideLaysOutAgain"}, 0, 200000, {153600, 184320, 215040}},
                       LayoutCase{{"LayoutStartsOneScreenBeforeTheView"}, 100000, 100000, {61440, 92160, 122880}}),
    CaseName());

// After every block is computed, moving the view to 70000 recycles the first block to 92160.
// getBlocks lists blocks by start, so blocks[2] is the recycled one, with done cleared and its
// values back to 0.
TEST_F (ThumbnailTest, ARecycledBlockIsComputedAgainAndTheOthersKeepTheirColumns)
{
    load (writePeaks (std::vector<std::uint8_t> (100, 128)), 10 * columnWidth, 30720.0);
    computeAll();
    thumbnail.viewStart.set (70000);

    const auto blocks = thumbnail.getBlocks();
    EXPECT_TRUE (blocks[0].done);
    EXPECT_TRUE (blocks[1].done);
    EXPECT_FALSE (blocks[2].done);
    EXPECT_GT (blocks[1].values[5].hi, 0.0f);
    EXPECT_EQ (blocks[2].values[5].hi, 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Column values at the panel's four tick scales: every peak lands in its column, none is lost.

class ColumnValues : public ThumbnailTest, public ::testing::WithParamInterface<int>
{
};

TEST_P (ColumnValues, EveryPeakShowsInTheColumnThatCoversIt)
{
    // Loud single peaks at uneven gaps (3 to 40 peaks apart) in silence.
    std::vector<std::uint8_t> peaks (16000, 0);
    std::set<std::uint64_t> spikes;
    // A fixed seed makes the spike positions repeatable; nextInt ({3, 41}) gives gaps of 3 to 40
    // peaks.
    juce::Random random (7);

    for (std::uint64_t q = 2; q < peaks.size(); q += (std::uint64_t) random.nextInt ({3, 41}))
    {
        peaks[q] = 255;
        spikes.insert (q);
    }

    const auto tickSeconds = GetParam();
    // A screen is ten ticks, so a 5 s tick spreads 2,400,000 samples across 584 px.
    const auto screenSamples = tickSeconds * 10.0 * outputRate;
    load (writePeaks (peaks), 584, screenSamples);
    computeAll();

    const auto blocks = thumbnail.getBlocks();
    const auto s = thumbnail.getSamplesPerColumn();
    // r turns output samples into peak indices, one peak per 3072 samples.
    const auto r = 1.0 / 3072.0;
    int columnsWithPeaks = 0, silentColumns = 0;

    for (const auto& block : blocks)
    {
        ASSERT_TRUE (block.done);

        for (size_t c = 0; c < block.values.size(); ++c)
        {
            // The column starting at output sample p covers the peaks floor(p r) .. floor((p + s) r) - 1.
            const auto p = (double) block.start + (double) c * s;
            const auto first = (std::uint64_t) std::floor (p * r);
            // max keeps at least one peak in range when a column is narrower than a peak. For
            // example, p = 6144 and s = 9000 give first 2 and end floor(15144 / 3072) = 4, so
            // peaks 2 and 3.
            const auto end = std::max (first + 1, (std::uint64_t) std::floor ((p + s) * r));
            // The two lower_bounds differ only if some spike index lies in [first, end).
            const auto holdsSpike = spikes.lower_bound (first) != spikes.lower_bound (end);

            if (holdsSpike)
            {
                // A 255 peak must map above 0.9 through the level table even when it shares a
                // column with silence.
                EXPECT_GT (block.values[c].hi, 0.9f) << "block " << block.start << " column " << c << " peaks " << first
                                                     << ".." << end << " pos " << block.position << " s " << s;
                ++columnsWithPeaks;
            }
            else
            {
                EXPECT_EQ (block.values[c].hi, 0.0f) << "block " << block.start << " column " << c;
                ++silentColumns;
            }
        }
    }

    EXPECT_GT (columnsWithPeaks, 0);

    // Only at the 1 s scale is a silent column certain; at wider scales a spike may fall in every
    // column.
    if (tickSeconds == 1)
    {
        EXPECT_GT (silentColumns, 0); // a few peaks per column: the gaps show
    }
}

INSTANTIATE_TEST_SUITE_P (TickScales,
                          ColumnValues,
                          ::testing::Values (1, 5, 10, 30),
                          [] (const auto& info) { return "Every" + std::to_string (info.param) + "Seconds"; });

TEST_F (ThumbnailTest, MirroredBarsSpanTheSamePeakBothWays)
{
    load (writePeaks (std::vector<std::uint8_t> (100, 64)), 10 * columnWidth, 30720.0, 0, true);
    computeAll();

    // Peaks of 64 give a nonzero bar, and with mirrored set lo must be exactly the negative of hi.
    const auto column = thumbnail.getBlocks()[0].values[3];
    EXPECT_GT (column.hi, 0.0f);
    EXPECT_FLOAT_EQ (column.lo, -column.hi);
}

// ---------------------------------------------------------------------------------------------
// Painting

TEST_F (ThumbnailTest, NoBarIsPaintedBeyondTheEndOfTheRecording)
{
    // 20 loud peaks: 61440 samples, 1.28 s; at ten seconds across 584 pixels they end 74.8 px right of the play head.
    load (writePeaks (std::vector<std::uint8_t> (20, 255)), 584, 480000.0);
    thumbnail.playHeadX.set (292);
    computeAll();

    const auto image = thumbnail.createComponentSnapshot (thumbnail.getLocalBounds());
    // endX = 292 + 61440 / 480000 * 584 = 366.75, so pixels from x = 367 onward must have no ink;
    // brightness below 0.5 counts as ink against the white background.
    const auto endX = 292.0 + 61440.0 / 480000.0 * 584.0;
    int inkLeft = 0, inkRight = 0;

    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                ++(x < std::ceil (endX) ? inkLeft : inkRight);

    EXPECT_GT (inkLeft, 0);
    EXPECT_EQ (inkRight, 0);
}

// ---------------------------------------------------------------------------------------------
// Sizes and scales that leave nothing to draw

struct EmptyCase : NamedCase
{
    int width;
    double rate;
    double pixelsPerMs;
};

class NothingToDraw : public ThumbnailTest, public ::testing::WithParamInterface<EmptyCase>
{
};

TEST_P (NothingToDraw, LaysOutNothingAndPaintsTheBackground)
{
    const auto& c = GetParam();
    thumbnail.columnWidth.set (columnWidth);
    thumbnail.sampleRate.set (c.rate);
    thumbnail.setSize (c.width, 50);
    thumbnail.pixelsPerMs.set (c.pixelsPerMs);
    open (writePeaks (std::vector<std::uint8_t> (50, 255)));
    thumbnail.viewStart.set (1000);

    // Each case leaves zero samples per column, and blocks[0] still exists but holds no values.
    EXPECT_EQ (thumbnail.getSamplesPerColumn(), 0.0);
    EXPECT_TRUE (thumbnail.getBlocks()[0].values.empty());

    const auto image = thumbnail.createComponentSnapshot (thumbnail.getLocalBounds());

    for (int x = 0; x < image.getWidth(); ++x)
        EXPECT_EQ (image.getPixelAt (x, 25), juce::Colour (0xffffffff));
}

// Widths 1 and 10 are below columnWidth 11, so no whole column fits; a zero rate or zero
// pixelsPerMs leaves no scale.
INSTANTIATE_TEST_SUITE_P (Cases,
                          NothingToDraw,
                          ::testing::Values (EmptyCase{{"WidthOne"}, 1, outputRate, 0.05},
                                             EmptyCase{{"WidthTen"}, 10, outputRate, 0.05},
                                             EmptyCase{{"OutputRateZero"}, 584, 0.0, 0.05},
                                             EmptyCase{{"PixelsPerMsZero"}, 584, outputRate, 0.0}),
                          CaseName());

TEST_F (ThumbnailTest, ASourceLoadedWithoutAnOutputRateIsLaidOutWhenTheRateArrives)
{
    thumbnail.columnWidth.set (columnWidth);
    thumbnail.setSize (110, 50);
    thumbnail.pixelsPerMs.set (110.0 / 640.0);
    // The file is opened before any sample rate is set, so length and samples per column stay 0.
    open (writePeaks (std::vector<std::uint8_t> (100, 255)));
    EXPECT_EQ (thumbnail.getSamplesPerColumn(), 0.0);
    EXPECT_EQ (thumbnail.getLengthInSamples(), 0u);

    thumbnail.sampleRate.set (outputRate);

    // Once the rate arrives, 100 peaks × 3072 give 307200 samples, and 640 ms over 110 px at 48
    // kHz gives 30720 / 10 = 3072 samples per column.
    EXPECT_EQ (thumbnail.getLengthInSamples(), 307200u);
    EXPECT_DOUBLE_EQ (thumbnail.getSamplesPerColumn(), 3072.0);
    EXPECT_EQ (thumbnail.getBlocks()[0].values.size(), 10u);
}

TEST_F (ThumbnailTest, AMissingFileOrUnknownExtensionLeavesTheWorkerStopped)
{
    // Neither a missing file nor a file with an unregistered extension may start the worker.
    thumbnail.file.set (folder.getChildFile ("PEA00009.EGG").getFullPathName());
    EXPECT_FALSE (thumbnail.isThreadRunning());

    const auto other = folder.getChildFile ("peaks.xyz");
    other.replaceWithText ("not audio");
    thumbnail.file.set (other.getFullPathName());
    EXPECT_FALSE (thumbnail.isThreadRunning());
}

// ---------------------------------------------------------------------------------------------
// The real worker, end to end

TEST_F (ThumbnailTest, TheWorkerFillsEveryBlockAndPostsRepaintsThatSurviveTheThumbnail)
{
    thumbnail.columnWidth.set (columnWidth);
    thumbnail.sampleRate.set (outputRate);
    thumbnail.setSize (584, 100);
    thumbnail.pixelsPerMs.set (584.0 / 10000.0);
    // The worker is left running here, so columns fill in on the thread.
    thumbnail.file.set (writePeaks (std::vector<std::uint8_t> (2000, 200)));

    const auto allDone = [this]
    {
        const auto blocks = thumbnail.getBlocks();
        return std::all_of (blocks.begin(), blocks.end(), [] (const auto& b) { return b.done; });
    };

    EXPECT_TRUE (MessagePump::runUntil (allDone, 10000));
    // After filling every block the thread stays alive rather than exiting.
    EXPECT_TRUE (thumbnail.isThreadRunning()); // sleeping until woken, not spinning

    // A second thumbnail with no level table shares the fixture's format manager and file.
    auto second = std::make_unique<WaveformThumbnail> (formats, nullptr);
    second->sampleRate.set (outputRate);
    second->setSize (584, 100);
    second->pixelsPerMs.set (584.0 / 10000.0);
    second->file.set (thumbnail.file.get());
    MessagePump::runFor (20);
    second.reset(); // its posted repaints arrive after it is gone
    // There is no expectation after this; the test passes if dispatching the orphaned messages
    // does not crash.
    MessagePump::dispatchPending();
}

// ---------------------------------------------------------------------------------------------
// A worker that opens a file slowly: 64000 bytes, 16 a millisecond, over four seconds in all

class SlowOpening : public ThumbnailTest
{
protected:
    SlowOpening() { formats.registerFormat (slow, false); }

    /** Ten seconds across 584 pixels at 48 kHz, the worker's file about to be set. */
    static void showTenSeconds (WaveformThumbnail& t)
    {
        t.columnWidth.set (columnWidth);
        t.sampleRate.set (outputRate);
        t.setSize (584, 100);
        t.pixelsPerMs.set (584.0 / 10000.0);
    }

    /** Starts the slow opening on this thumbnail and waits until it reads. */
    void startSlowOpening (WaveformThumbnail& t)
    {
        const auto file = folder.getChildFile ("PEA00007.slow");
        ASSERT_TRUE (SlowOpeningAudioFormat::write (file, 16, 64000));
        showTenSeconds (t);
        t.file.set (file.getFullPathName());
        // Waiting until the slow reader is opening makes sure the worker is inside the slow open
        // before the test acts.
        ASSERT_TRUE (slow->waitForOpening (5000));
    }

    // Member initializers run before the constructor body, so slow exists when SlowOpening
    // registers it.
    SlowOpeningAudioFormat* slow = new SlowOpeningAudioFormat(); // owned by the format manager
};

TEST_F (SlowOpening, ANewFilePickedMeanwhileIsTheOneShown)
{
    startSlowOpening (thumbnail);

    // Setting a new file while the worker is still inside the slow open; open returns once the new
    // source is ready.
    open (writePeaks (std::vector<std::uint8_t> (100, 255))); // 100 loud peaks: 6.4 s

    EXPECT_EQ (slow->getNumOpeningsEnded(), 1) << "the worker was waited for";
    EXPECT_EQ (slow->getNumWholeFilesRead(), 0) << "the slow opening stopped at its next read";
    // The length comes from the new file, 100 peaks × 3072 samples.
    EXPECT_EQ (thumbnail.getLengthInSamples(), 100u * 3072u);

    const auto allDone = [this]
    {
        const auto blocks = thumbnail.getBlocks();
        return std::all_of (blocks.begin(), blocks.end(), [] (const auto& b) { return b.done; });
    };

    ASSERT_TRUE (MessagePump::runUntil (allDone, 10000));
    // Column 0 of the first block shows a loud value from the new file.
    EXPECT_GT (thumbnail.getBlocks()[0].values[0].hi, 0.9f) << "the loud peaks, not the quiet slow file";
}

TEST_F (SlowOpening, DestroyedMeanwhileItWaitsForTheWorkerToLeaveTheFile)
{
    auto second = std::make_unique<WaveformThumbnail> (formats, nullptr);
    startSlowOpening (*second);

    // Destroying the thumbnail mid-open must wait for its worker. The counts below show the open
    // began once and ended once, and the whole file was never read.
    second.reset();
    MessagePump::dispatchPending();

    EXPECT_EQ (slow->getNumOpeningsBegun(), 1);
    EXPECT_EQ (slow->getNumOpeningsEnded(), 1);
    EXPECT_EQ (slow->getNumWholeFilesRead(), 0);
}
} // namespace
