/*
 * Tests the recordings list panel over the real scanner. The fixture writes recordings to a
 * temporary folder, sets their creation times in a fake, points the contents at that folder and
 * pumps messages until the panel lists the expected count and loading has finished. The tests then
 * read the rows' labels, bounds and painted pixels, and drive selection with mouse events. A
 * separate table checks the date text on its own, with a fixed locale and time zone.
 */
#include "app/Palette.h"
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/formats/UGGEncoderAudioFormat.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "support/AppearanceGuard.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeFileCreationTime.h"
#include "support/fakes/SyntheticMouse.h"
#include "support/fixtures/DriveRecording.h"
#include "support/fixtures/TestWavFile.h"
#include "ui/devices/RecordingListPanel.h"

#include <gtest/gtest.h>

namespace
{
constexpr juce::int64 march14 = 1710411300000; // 2024-03-14 10:15 UTC

/** The list on the real scanner over recordings written to a folder, with creation times of the test's. */
class RecordingsListTest : public ::testing::Test
{
protected:
    RecordingsListTest()
    {
        // The second argument makes the UGG format the manager's default; the EGG format is only
        // registered.
        formats.registerFormat (new zelk::UGGEncoderAudioFormat(), true);
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
        auto fake = std::make_unique<FakeFileCreationTime>();
        // Keeps a raw pointer to the fake before its ownership moves into the contents, so write
        // can set times later; it is valid only while contents lives.
        times = fake.get();
        contents = std::make_unique<ZelkCorvaneContents> (formats, std::move (fake));
        panel = std::make_unique<RecordingListPanel> (*contents);
        panel->setSize (276, 400);
    }

    ~RecordingsListTest() override
    {
        // Releases the panel, which was built on the contents, before the contents.
        panel.reset();
        contents.reset();
    }

    /** Writes recordings named REC00001.UGG onwards, each created one minute after the one before. */
    void write (const std::vector<DriveRecording>& recordings, juce::int64 firstCreatedMs = march14)
    {
        for (size_t i = 0; i < recordings.size(); ++i)
        {
            // With %05d and i + 1, index 0 gives REC00001.UGG and index 1 gives REC00002.UGG.
            const auto file = drive.getChildFile (juce::String::formatted ("REC%05d.UGG", (int) i + 1));
            // A failed ASSERT here returns only from write, so the calling test goes on.
            ASSERT_TRUE (recordings[i].writeTo (file));
            // A first time of 0 gives every file the time 0, which the list shows as no date.
            // Otherwise file i gets the first time plus i minutes, so the second file gets march14
            // + 60000.
            times->set (file, firstCreatedMs == 0 ? 0 : firstCreatedMs + 60000 * (juce::int64) i);
        }
    }

    void scan (size_t expected)
    {
        // The selection test scans the same folder a second time through this call, so it uses
        // forceSet rather than set.
        contents->folder.forceSet (drive.getChildFile ({}).getFullPathName());
        // Waits for both the count and the end of loading, so the entries are complete before the
        // test reads them.
        ASSERT_TRUE (
            MessagePump::runUntil ([&] { return list().getNumItems() == (int) expected && !contents->loading.get(); }));
    }

    Recordings& list() { return panel->getRecordings(); }

    juce::AudioFormatManager formats;
    FakeFileCreationTime* times = nullptr;
    TestWavFile::TemporaryFolder drive;
    std::unique_ptr<ZelkCorvaneContents> contents;
    std::unique_ptr<RecordingListPanel> panel;
};

TEST_F (RecordingsListTest, ShowsEveryRecordingNewestFirst)
{
    // The second recording was created one minute later, so it is item 0. Its flag is false, which
    // gives the Uncompressed tag. Durations are cut to whole seconds: 1.5 s shows 00:01 and 2.0 s
    // shows 00:02.
    write ({{1.5, true, {}}, {2.0, false, {1}}});
    scan (2);

    const auto& entries = contents->getEntries();
    ASSERT_EQ (entries.size(), 2u);
    auto& newest = *list().getItem (0);
    EXPECT_EQ (newest.getNameLabel().getText(), "REC00002");
    EXPECT_EQ (newest.getDurationLabel().getText(), "00:02");
    EXPECT_TRUE (newest.getTagLabel().isVisible());
    EXPECT_EQ (newest.getTagLabel().getText(), "Uncompressed");
    // The expected text comes from makeDateText itself, given the second file's creation time, so
    // this checks which time the row uses rather than the wording.
    EXPECT_EQ (newest.getDateLabel().getText(), Recordings::Item::makeDateText (march14 + 60000, 0));

    auto& oldest = *list().getItem (1);
    EXPECT_EQ (oldest.getNameLabel().getText(), "REC00001");
    EXPECT_EQ (oldest.getDurationLabel().getText(), "00:01");
    EXPECT_FALSE (oldest.getTagLabel().isVisible());
}

TEST_F (RecordingsListTest, ARecordingWithoutABirthTimeShowsNoDate)
{
    // A first time of 0 leaves the recording with no creation time.
    write ({{1.0, true, {}}}, 0);
    scan (1);

    EXPECT_EQ (list().getItem (0)->getDateLabel().getText(), "");
}

TEST_F (RecordingsListTest, LaysOutRowsNarrowerThanTheListByTheScrollBar)
{
    write ({{1.0, true, {}}, {1.0, true, {}}});
    scan (2);
    // Rows are narrower than the panel's 276 pixels by the scroll bar's thickness.
    const auto rowWidth = 276 - list().getViewport().getScrollBarThickness();
    auto& row = *list().getItem (1);

    // Item 1 starts at y 64 because each row is 64 tall and rows stack from the top.
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 64, rowWidth, 64));
    EXPECT_EQ (row.getNameLabel().getBounds(), juce::Rectangle<int> (12, 12, rowWidth - 12, 16));
    EXPECT_EQ (row.getTagLabel().getBounds(), juce::Rectangle<int> (178, 12, 100, 14));
    EXPECT_EQ (row.getDateLabel().getBounds(), juce::Rectangle<int> (12, 36, 160, 14));
    EXPECT_EQ (row.getDurationLabel().getBounds(), juce::Rectangle<int> (208, 36, 60, 14));
}

TEST_F (RecordingsListTest, PaintsBandsAcrossTheWholeWidthAndTheSelectedOneInGold)
{
    AppearanceGuard light;
    write ({{1.0, true, {}}, {1.0, true, {}}, {1.0, true, {}}});
    scan (3);
    contents->selectedIndex.set (2);

    const auto image = list().createComponentSnapshot (list().getLocalBounds());
    // Rows are 64 tall, so 64 * row + 5 lands 5 pixels into the given row.
    const auto band = [&] (int row) { return image.getPixelAt (272, 64 * row + 5); }; // under the scroll bar's place

    // Unselected rows alternate between two palette colours.
    EXPECT_EQ (band (0), getColour (38));
    EXPECT_EQ (band (1), getColour (37));
    // The selected row is colour 8 at alpha 0x33 blended over colour 21. Blending may round, so
    // each channel may differ by 1.
    const auto gold = getColour (21).overlaidWith (getColour (8).withAlpha ((juce::uint8) 0x33));
    EXPECT_NEAR (band (2).getRed(), gold.getRed(), 1);
    EXPECT_NEAR (band (2).getGreen(), gold.getGreen(), 1);
    EXPECT_NEAR (band (2).getBlue(), gold.getBlue(), 1);
    // y 222 lies below the three 64-pixel rows, where the list's background shows.
    EXPECT_EQ (image.getPixelAt (100, 64 * 3 + 30), getColour (21)); // below the rows
}

TEST_F (RecordingsListTest, APressOnALabelSelectsItsRowAndAPressOnTheSelectedRowEmitsNothing)
{
    write ({{1.0, true, {}}, {1.0, true, {}}});
    scan (2);
    int changes = 0;
    // The scoped connection lives as long as counter, so the count covers only this test.
    const auto counter = contents->selectedIndex.changed.connectScoped ([&] (int) { ++changes; });

    auto& duration = list().getItem (1)->getDurationLabel();
    // The press lands on row 1's duration label but is handed to the list, and it still selects
    // row 1.
    list().mouseDown (makeMouseEvent (duration, {5.0f, 5.0f}));
    EXPECT_EQ (contents->selectedIndex.get(), 1);
    EXPECT_TRUE (list().getItem (1)->selected.get());
    EXPECT_FALSE (list().getItem (0)->selected.get());

    // A second press on the row that is already selected leaves the index as it is, so the only
    // change counted is the first press's.
    list().mouseDown (makeMouseEvent (*list().getItem (1), {150.0f, 30.0f}));
    EXPECT_EQ (changes, 1);
}

TEST_F (RecordingsListTest, ANewListMarksTheSelectedRowAtOnceAndAnEmptyOneShowsNoRows)
{
    write ({{1.0, true, {}}, {1.0, true, {}}});
    scan (2);
    contents->selectedIndex.set (1);

    // The rescan keeps the selected recording by its path.
    scan (2);
    // Checked as soon as scan returns, with no further pumping, so the new rows carry the
    // selection from the start.
    EXPECT_TRUE (list().getItem (1)->selected.get());

    // An empty folder leaves no rows, and the background colour fills the panel.
    contents->folder.set ({});
    ASSERT_TRUE (MessagePump::runUntil ([&] { return list().getNumItems() == 0; }));
    const auto image = list().createComponentSnapshot (list().getLocalBounds());
    EXPECT_EQ (image.getPixelAt (100, 30), getColour (21));
}

// --- The date text --------------------------------------------------------------------------------

struct DateCase
{
    const char* name;
    const char* recorded; // ISO 8601, UTC
    const char* now;
    const char* expected;

    friend void PrintTo (const DateCase& c, std::ostream* out) { *out << c.name; }
};

class RecordingDate : public ::testing::TestWithParam<DateCase>
{
};

juce::int64 parse (const char* iso)
{
    return juce::Time::fromISO8601 (iso).toMilliseconds();
}

TEST_P (RecordingDate, SaysTodayOnlyForTodaysDate)
{
    // A fixed locale and time zone make the text the same on any machine running the test.
    const RegionalDateTimeFormat format ("en_US", "UTC");
    const auto& c = GetParam();
    // An empty recorded time becomes 0, which stands for a recording with no birth time and must
    // give empty text.
    const auto recorded = juce::String (c.recorded).isEmpty() ? 0 : parse (c.recorded);

    EXPECT_EQ (Recordings::Item::makeDateText (recorded, parse (c.now), format), juce::String::fromUTF8 (c.expected));
}

// Only a recorded time on the same day as now gives the TODAY form. The day before, and a date
// whose numeric text contains today's, both get the full date.
INSTANTIATE_TEST_SUITE_P (Table,
                          RecordingDate,
                          ::testing::Values (DateCase{"Today",
                                                      "2026-11-02T10:05:00Z",
                                                      "2026-11-02T18:00:00Z",
                                                      "TODAY, 10:05\xe2\x80\xaf"
                                                      "AM"},
                                             DateCase{"AnotherDay",
                                                      "2026-11-01T10:05:00Z",
                                                      "2026-11-02T18:00:00Z",
                                                      "11/1/2026, 10:05\xe2\x80\xaf"
                                                      "AM"},
                                             // 1/2/2026 is part of 11/2/2026's text, yet another date.
                                             DateCase{"TodaysTextInsideAnotherDate",
                                                      "2026-11-02T10:05:00Z",
                                                      "2026-01-02T09:00:00Z",
                                                      "11/2/2026, 10:05\xe2\x80\xaf"
                                                      "AM"},
                                             DateCase{"NoBirthTime", "", "2026-11-02T18:00:00Z", ""}),
                          CaseName());
} // namespace
