/*
 * Tests the recordings scanner, which lists a folder's recordings that have a matching peaks file,
 * newest first, with duration and compression, and reads them on a thread of its own. The fixture
 * creates the scanner in makeContents and hands it a fake creation-time source, keeping a plain
 * pointer to that fake. It records each itemsChanged count, the names at that moment and each
 * loading change. Setting the folder posts -1 and later the count; scan forces a folder set and
 * pumps messages until a count of zero or more arrives. HoldingCreationTime stalls the scanner
 * thread inside one folder, so tests can set another folder, stop the scanner or destroy it
 * mid-scan.
 */
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/formats/UGGEncoderAudioFormat.h"
#include "audio/library/MarkerList.h"
#include "audio/library/PeakFilePath.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeFileCreationTime.h"
#include "support/fixtures/EggFileWriter.h"
#include "support/fixtures/UggFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
/** Creation times whose calls for one folder hold until released, or until the scan is asked to end. */
class HoldingCreationTime : public FakeFileCreationTime
{
public:
    HoldingCreationTime (juce::File folderToHold, bool endsWhenAskedToExit)
        : heldFolder (std::move (folderToHold)), endsWhenAsked (endsWhenAskedToExit)
    {
    }

    // Waits up to 5000 ms for the scanner thread to enter a held call; false means no call arrived
    // in time, which startHeldScan reports as a failed expectation.
    bool waitUntilHeld() { return held.wait (5000); }
    // The flag is never cleared, so from here on no call on the held folder stalls, whether it is
    // the current call or a later one.
    void release() { released = true; }
    // Once released, or once asked to end, every later call on the held folder also passes and
    // counts. A count of one therefore shows the scan read no further file in that folder.
    int getNumHeldCallsEnded() const { return heldCallsEnded; }

    // Runs on the scanner thread and stalls only for files directly in the held folder. Each such
    // call signals first, so the test thread knows the scanner is inside. It then polls every
    // millisecond until released or, when endsWhenAsked is set, until the thread is asked to exit.
    // The time returned comes from the plain fake, so times set on it still apply.
    juce::int64 getCreationTimeMs (const juce::File& file) override
    {
        if (file.getParentDirectory() == heldFolder)
        {
            held.signal();

            while (!released && !(endsWhenAsked && juce::Thread::currentThreadShouldExit()))
                juce::Thread::sleep (1);

            ++heldCallsEnded;
        }

        return FakeFileCreationTime::getCreationTimeMs (file);
    }

private:
    const juce::File heldFolder;
    const bool endsWhenAsked;
    // Signalled on every held call; waitUntilHeld returns on the first one.
    juce::WaitableEvent held;
    // Atomic because the test thread sets it while the scanner thread polls it.
    std::atomic<bool> released{false};
    // Incremented on the scanner thread and read on the test thread.
    std::atomic<int> heldCallsEnded{0};
};

// The fixture shared by every scanner test; each test calls makeContents or startHeldScan before
// it touches contents.
class ContentsTest : public ::testing::Test
{
protected:
    ContentsTest()
    {
        // The scanner reads files through these formats; false keeps each one from becoming the
        // manager's default format.
        formats.registerFormat (new juce::WavAudioFormat(), false);
        formats.registerFormat (new zelk::UGGEncoderAudioFormat(), false);
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
    }

    // root is only a unique temporary path until this makes it a folder; every folder and file in
    // these tests is created below it.
    void SetUp() override { ASSERT_TRUE (root.getFile().createDirectory()); }

    void TearDown() override { contents.reset(); }

    /** The scanner, with the creation times given (a plain fake when null). */
    void makeContents (std::unique_ptr<FakeFileCreationTime> fake = nullptr)
    {
        // A null fake means the plain one, so times can always be used to set creation times.
        if (fake == nullptr)
            fake = std::make_unique<FakeFileCreationTime>();

        // times stays a plain pointer to the fake while the scanner owns it, so it is valid only
        // as long as contents lives.
        times = fake.get();
        contents = std::make_unique<ZelkCorvaneContents> (formats, std::move (fake));
        // Connected before any folder is set, so the first -1 is recorded. Names are read inside
        // the callback to capture what the list held at that emit.
        contents->itemsChanged.connect (
            [this] (int count)
            {
                emitted.push_back (count);
                namesAtEmit.push_back (getNames());
            });
        contents->loading.changed.connect ([this] (bool isLoading) { loadingChanges.push_back (isLoading); });
    }

    /** Makes the scanner with calls for `where` held, and sets the folder; returns once a call is held. */
    HoldingCreationTime& startHeldScan (const juce::File& where, bool endsWhenAskedToExit)
    {
        auto holding = std::make_unique<HoldingCreationTime> (where, endsWhenAskedToExit);
        // Taken before ownership moves, so the test can still reach the fake; it lives as long as
        // the scanner does.
        auto& hold = *holding;
        makeContents (std::move (holding));
        contents->folder.set (where.getFullPathName());
        // Returns only after the scanner thread sits in a held call, so the test's next step is
        // certain to land mid-scan.
        EXPECT_TRUE (hold.waitUntilHeld());
        return hold;
    }

    juce::File folder (const char* name) const
    {
        // An existing folder is reused, since the result of createDirectory is not checked.
        auto f = root.getFile().getChildFile (name);
        f.createDirectory();
        return f;
    }

    /** A recording file (unreadable bytes) and, unless told otherwise, its peaks file. */
    juce::File addRecording (const juce::File& where, const char* name, bool withPeaks = true)
    {
        auto recording = where.getChildFile (name);
        // These bytes make no readable recording, so tests expect such entries to have duration 0
        // and isUncompressed false.
        EXPECT_TRUE (recording.replaceWithText ("not a recording"));
        addPeaksFor (where, name, withPeaks);
        return recording;
    }

    /** A recording of these contents and its peaks file. */
    juce::File addRecording (const juce::File& where, const char* name, const UggFileWriter::Recording& contents)
    {
        auto recording = where.getChildFile (name);
        // Writes a real UGG file, so the scanner can read its duration and compression.
        EXPECT_TRUE (UggFileWriter::write (recording, contents));
        addPeaksFor (where, name, true);
        return recording;
    }

    // Names the peaks file by swapping REC for PEA and .UGG for .EGG. For example, REC00012.UGG
    // gives PEA00012.EGG and TAKE.UGG gives TAKE.EGG. juce::String::replace matches case, so an
    // extension written .ugg is left as it is.
    void addPeaksFor (const juce::File& where, const char* name, bool withPeaks)
    {
        if (withPeaks)
        {
            const auto peaks = juce::String (name).replace ("REC", "PEA").replace (".UGG", ".EGG");
            // The peaks file holds one peak value and nothing else.
            EXPECT_TRUE (EggFileWriter().addPeaks ({1}).writeTo (where.getChildFile (peaks)));
        }
    }

    std::vector<juce::String> getNames() const
    {
        std::vector<juce::String> names;

        for (const auto& entry : contents->getEntries())
            names.push_back (entry.name);

        return names;
    }

    /** Sets the folder (again, when it is the same) and waits for the scan's result. */
    void scan (const juce::File& where)
    {
        // Counts only emits made after this point, so an earlier result cannot end the wait.
        const auto before = emitted.size();
        // forceSet makes setting the same folder again still rescan; a default juce::File becomes
        // empty text rather than its path.
        contents->folder.forceSet (where == juce::File() ? juce::String() : where.getFullPathName());
        waitForResult (before);
    }

    void waitForResult (size_t emittedBefore)
    {
        // Pumps messages until an emit at or after emittedBefore carries a count of zero or more,
        // so the -1 posted when a folder is set does not end the wait. A fatal failure returns
        // only from this helper, so callers go on to check what did arrive.
        const bool arrived = MessagePump::runUntil (
            [&]
            {
                for (auto i = emittedBefore; i < emitted.size(); ++i)
                    if (emitted[i] >= 0)
                        return true;

                return false;
            });
        ASSERT_TRUE (arrived);
    }

    juce::TemporaryFile root;
    juce::AudioFormatManager formats;
    FakeFileCreationTime* times = nullptr;
    // Every itemsChanged count in order: a -1 for each folder set, then a count whenever a scan's
    // result arrives.
    std::vector<int> emitted;
    std::vector<std::vector<juce::String>> namesAtEmit;
    // Each loading change; an empty folder and empty text give none.
    std::vector<bool> loadingChanges;
    // Declared last, so it is destroyed before the vectors its callbacks write to.
    std::unique_ptr<ZelkCorvaneContents> contents;
};

// One folder layout: each listed name becomes a file or folder in driveFolder, and expected holds
// the names the scanner should list, in order.
struct FolderCase
{
    const char* name;
    const char* driveFolder;
    std::vector<const char*> recordings;   // with their peaks files
    std::vector<const char*> withoutPeaks; // recordings alone
    std::vector<const char*> otherFiles;   // anything else in the folder
    std::vector<const char*> peakFolders;  // folders named like a peaks file
    // Newest first: the test gives files rising creation times in list order, so later recordings
    // come first.
    std::vector<juce::String> expected;
};

class ContentsFolders : public ContentsTest, public ::testing::WithParamInterface<FolderCase>
{
};
} // namespace

TEST_P (ContentsFolders, ListRecordingsThatHaveTheirPeaks)
{
    const auto& c = GetParam();
    makeContents();
    const auto drive = folder (c.driveFolder);
    // Each recording, with or without peaks, gets a creation time 1000 ms above the previous one,
    // starting at 2000.
    juce::int64 time = 1000;

    for (auto* name : c.recordings)
        times->set (addRecording (drive, name), time += 1000);

    for (auto* name : c.withoutPeaks)
        times->set (addRecording (drive, name, false), time += 1000);

    for (auto* name : c.otherFiles)
        ASSERT_TRUE (drive.getChildFile (name).replaceWithText ("x"));

    for (auto* name : c.peakFolders)
        ASSERT_TRUE (drive.getChildFile (name).createDirectory());

    scan (drive);

    EXPECT_EQ (getNames(), c.expected);

    for (const auto& entry : contents->getEntries())
    {
        // The name is the file name without .UGG, and the path is the full path of that file.
        EXPECT_EQ (entry.path, drive.getChildFile (entry.name + ".UGG").getFullPathName());
        EXPECT_EQ (entry.durationSeconds, 0.0f); // not a readable recording
        EXPECT_FALSE (entry.isUncompressed);
    }
}

// A recording counts only with its peaks file beside it, so these are all left out: missing peaks,
// a folder under the peaks name, a WAV that has peaks, peaks files without a recording, and text.
// driveUnderAFolderNamedRec puts REC in the folder's own name and still expects both recordings,
// newest first. notItsOwnPeaksFile holds files whose peaks name, with case kept, is the file's own
// name.
INSTANTIATE_TEST_SUITE_P (
    Folders,
    ContentsFolders,
    ::testing::Values (FolderCase{"pair", "drive", {"REC00012.UGG"}, {}, {}, {}, {"REC00012"}},
                       FolderCase{"missingPeaks", "drive", {"REC00001.UGG"}, {"REC00002.UGG"}, {}, {}, {"REC00001"}},
                       FolderCase{"peaksNameIsAFolder", "drive", {}, {"REC00003.UGG"}, {}, {"PEA00003.EGG"}, {}},
                       FolderCase{"otherFilesIgnored",
                                  "drive",
                                  {"REC00001.UGG"},
                                  {},
                                  {"REC00002.WAV", "PEA00002.EGG", "PEA00004.EGG", "notes.txt"},
                                  {},
                                  {"REC00001"}},
                       // The drive's names match without regard to case, but the peaks name is made with case.
                       FolderCase{"lowerCaseExtension", "drive", {}, {}, {"REC00003.ugg", "PEA00003.EGG"}, {}, {}},
                       FolderCase{"notItsOwnPeaksFile", "drive", {}, {}, {"TAKE.ugg", "TAKE.Ugg"}, {}, {}},
                       FolderCase{"driveUnderAFolderNamedRec",
                                  "RECORDINGS",
                                  {"REC00001.UGG", "REC00002.UGG"},
                                  {},
                                  {},
                                  {},
                                  {"REC00002", "REC00001"}},
                       FolderCase{"otherNamesWithPeaks", "drive", {"TAKE.UGG"}, {}, {}, {}, {"TAKE"}},
                       FolderCase{"empty", "drive", {}, {}, {}, {}, {}}),
    CaseName());

namespace
{
struct RecordingCase
{
    const char* name;
    bool compressed;
    std::uint32_t sampleRate;
    int numSamples; // whole pages
    // The expected duration is numSamples divided by sampleRate: 3468 × 2 = 6936 samples at 48000
    // Hz gives 0.1445 s, and 4080 samples give 0.085 s at 48000 Hz and 0.17 s at 24000 Hz.
    float expectedSeconds;
};

class ContentsRecordings : public ContentsTest, public ::testing::WithParamInterface<RecordingCase>
{
};
} // namespace

TEST_P (ContentsRecordings, GiveTheirDurationAndCompression)
{
    const auto& c = GetParam();
    makeContents();
    const auto drive = folder ("drive");
    UggFileWriter::Options options;
    // codec writes a compressed file and pcmLongTag an uncompressed one; isUncompressed must
    // follow this choice.
    options.header = c.compressed ? UggFileWriter::Header::codec : UggFileWriter::Header::pcmLongTag;
    options.sampleRate = c.sampleRate;
    // Every sample has the same value; only the count matters for the duration.
    const std::vector<std::int32_t> samples ((size_t) c.numSamples, 0x100000);
    addRecording (drive,
                  "REC00001.UGG",
                  c.compressed ? UggFileWriter::makeCodec (samples, options)
                               : UggFileWriter::makePcm (samples, options));

    scan (drive);

    ASSERT_EQ (getNames(), (std::vector<juce::String>{"REC00001"}));
    const auto& entry = contents->getEntries()[0];
    EXPECT_FLOAT_EQ (entry.durationSeconds, c.expectedSeconds);
    EXPECT_EQ (entry.isUncompressed, !c.compressed);
}

INSTANTIATE_TEST_SUITE_P (Recordings,
                          ContentsRecordings,
                          ::testing::Values (RecordingCase{"compressed", true, 48000, 3468 * 2, 0.1445f},
                                             RecordingCase{"uncompressed", false, 48000, 1360 * 3, 0.085f},
                                             RecordingCase{"uncompressedAt24k", false, 24000, 1360 * 3, 0.17f}),
                          CaseName());

TEST_F (ContentsTest, AFolderOfRecordingsIsListedWithWhatTheListAndTheWaveformViewShow)
{
    makeContents();
    const auto drive = folder ("drive");
    UggFileWriter::Options compressed, uncompressed;
    uncompressed.header = UggFileWriter::Header::pcmLongTag;
    const std::vector<std::int32_t> samples (3468 * 2, 0x100000);
    // REC00002 gets the later time, so it is listed first.
    times->set (addRecording (drive, "REC00001.UGG", UggFileWriter::makeCodec (samples, compressed)), 1000);
    times->set (addRecording (drive, "REC00002.UGG", UggFileWriter::makePcm (samples, uncompressed)), 2000);

    using W = EggFileWriter;
    // Each peaks file carries marker records, which are read back below through the entry's own
    // path.
    ASSERT_TRUE (W().addPeaks ({1, 2}).addRecords ({W::marker}).writeTo (drive.getChildFile ("PEA00001.EGG")));
    ASSERT_TRUE (W().addPeaks ({3}).addRecords ({W::plain, W::marker}).writeTo (drive.getChildFile ("PEA00002.EGG")));

    scan (drive);

    const auto& entries = contents->getEntries();
    ASSERT_EQ (getNames(), (std::vector<juce::String>{"REC00002", "REC00001"}));
    EXPECT_EQ (entries[0].fileTimeMs, 2000);
    EXPECT_TRUE (entries[0].isUncompressed);
    // 6936 samples fill five 1360-sample pages and part of a sixth, and the duration counts all
    // six: 8160 / 48000 = 0.17 s.
    EXPECT_FLOAT_EQ (entries[0].durationSeconds, 1360.0f * 6 / 48000); // whole PCM pages
    EXPECT_EQ (entries[1].fileTimeMs, 1000);
    EXPECT_FALSE (entries[1].isUncompressed);
    // The compressed file keeps its exact length: 6936 / 48000 = 0.1445 s.
    EXPECT_FLOAT_EQ (entries[1].durationSeconds, 3468.0f * 2 / 48000);

    std::vector<std::vector<std::uint64_t>> markers;

    for (const auto& entry : entries)
    {
        MarkerList list;
        // Positions are read for a 48000 Hz list, the rate the durations above are computed at.
        list.sampleRate = 48000.0;
        // getPeakFilePath finds each entry's peaks file from its recording path, tying the listed
        // path to the waveform's markers.
        readMarkers (getPeakFilePath (entry.path), list, formats);
        markers.push_back (list.positions);
    }

    // Entries are newest first, so the first list comes from PEA00002.EGG and the second from
    // PEA00001.EGG.
    EXPECT_EQ (markers, (std::vector<std::vector<std::uint64_t>>{{31 * 3072}, {15 * 3072}}));
}

TEST_F (ContentsTest, ListsNewestFirstWithCreationTimesOnItsOwnThread)
{
    makeContents();
    const auto drive = folder ("drive");
    times->set (addRecording (drive, "REC00001.UGG"), 1000);
    times->set (addRecording (drive, "REC00002.UGG"), 3000);
    times->set (addRecording (drive, "REC00003.UGG"), 2000);
    addRecording (drive, "REC00004.UGG"); // its time cannot be read: 0

    scan (drive);

    // Sorted by creation time, largest first; the unreadable time of 0 sorts last.
    ASSERT_EQ (getNames(), (std::vector<juce::String>{"REC00002", "REC00003", "REC00001", "REC00004"}));
    const auto& entries = contents->getEntries();
    EXPECT_EQ (entries[0].fileTimeMs, 3000);
    EXPECT_EQ (entries[1].fileTimeMs, 2000);
    EXPECT_EQ (entries[2].fileTimeMs, 1000);
    EXPECT_EQ (entries[3].fileTimeMs, 0);
    // One -1 when the folder is set, then the count of the four entries.
    EXPECT_EQ (emitted, (std::vector<int>{-1, 4}));
    EXPECT_EQ (loadingChanges, (std::vector<bool>{true, false}));

    // Every creation time is read on the scanner's named thread, never on the test thread.
    for (const auto& call : times->getCalls())
        EXPECT_EQ (call.threadName, "Zelk Corvane Contents");
}

struct EmptyCase
{
    const char* name;
    const char* folder; // "" for the empty text, "missing" for a folder that does not exist
};

class ContentsEmpty : public ContentsTest, public ::testing::WithParamInterface<EmptyCase>
{
};

// None of these gives a scan with files, so loading never changes, yet the -1 and a count of zero
// still arrive.
TEST_P (ContentsEmpty, PostsAnEmptyListWithoutLoading)
{
    makeContents();
    const juce::String name = GetParam().folder;
    // Empty text becomes a default juce::File, which scan turns back into empty text; the missing
    // folder is never created.
    const auto where = name.isEmpty()      ? juce::File()
                       : name == "missing" ? root.getFile().getChildFile ("missing")
                                           : folder ("drive");

    scan (where);

    EXPECT_EQ (emitted, (std::vector<int>{-1, 0}));
    EXPECT_TRUE (loadingChanges.empty());
    EXPECT_TRUE (contents->getEntries().empty());
}

INSTANTIATE_TEST_SUITE_P (Folders,
                          ContentsEmpty,
                          ::testing::Values (EmptyCase{"emptyText", ""},
                                             EmptyCase{"missing", "missing"},
                                             EmptyCase{"noFiles", "drive"}),
                          CaseName());

// Unlike an empty folder, any file at all sends loading true and then false, even when none of the
// files is a recording.
TEST_F (ContentsTest, AFolderWithFilesButNoRecordingsLoadsThenPostsNothing)
{
    makeContents();
    const auto drive = folder ("drive");
    ASSERT_TRUE (drive.getChildFile ("notes.txt").replaceWithText ("x"));

    scan (drive);

    EXPECT_EQ (emitted, (std::vector<int>{-1, 0}));
    EXPECT_EQ (loadingChanges, (std::vector<bool>{true, false}));
}

TEST_F (ContentsTest, ARescanKeepsTheSelectedRecordingByPath)
{
    makeContents();
    const auto drive = folder ("drive");
    times->set (addRecording (drive, "REC00001.UGG"), 1000);
    const auto second = addRecording (drive, "REC00002.UGG");
    times->set (second, 2000);
    scan (drive);
    // Index 0 is the newest recording, REC00002.
    contents->selectedIndex.set (0);
    ASSERT_EQ (contents->getSelectedRecording().name, "REC00002");

    times->set (addRecording (drive, "REC00003.UGG"), 3000); // a newer one comes first
    scan (drive);

    // The selection follows the path: REC00002 is now second, so the index moves to 1.
    EXPECT_EQ (contents->selectedIndex.get(), 1);
    EXPECT_EQ (contents->getSelectedRecording().path, second.getFullPathName());

    ASSERT_TRUE (second.deleteFile());
    // With the selected file gone, the selection clears to -1 rather than landing on another
    // entry.
    scan (drive);

    EXPECT_EQ (contents->selectedIndex.get(), -1);
    EXPECT_EQ (contents->getSelectedRecording().path, "");
}

TEST_F (ContentsTest, TheSelectedRecordingIsEmptyWhenTheIndexNamesNone)
{
    makeContents();
    const auto drive = folder ("drive");
    addRecording (drive, "REC00001.UGG");
    scan (drive);

    // With one entry, -1 and any index past it all give the same empty entry.
    for (int index : {-1, 1, 7})
    {
        contents->selectedIndex.set (index);
        const auto& none = contents->getSelectedRecording();
        EXPECT_EQ (none.name, "");
        EXPECT_EQ (none.path, "");
        EXPECT_EQ (none.durationSeconds, 0.0f);
        EXPECT_EQ (none.fileTimeMs, 0);
        EXPECT_FALSE (none.isUncompressed);
    }

    contents->selectedIndex.set (0);
    EXPECT_EQ (contents->getSelectedRecording().name, "REC00001");
}

TEST_F (ContentsTest, AFolderSetDuringAScanIsScannedAndTheOldScanEndsAtTheNextFile)
{
    const auto first = folder ("first");
    const auto second = folder ("second");

    for (auto* name : {"REC00001.UGG", "REC00002.UGG", "REC00003.UGG"})
        addRecording (first, name);

    addRecording (second, "REC00009.UGG");
    // The first scan stalls inside the first folder and heeds a request to end.
    auto& hold = startHeldScan (first, true);
    EXPECT_TRUE (contents->loading.get());

    // Setting a new folder while the first scan is stalled must end that scan and start one on the
    // second folder.
    contents->folder.set (second.getFullPathName());
    waitForResult (0);
    MessagePump::runFor (100); // a late result of the first scan would arrive here

    EXPECT_EQ (getNames(), (std::vector<juce::String>{"REC00009"}));
    // A -1 for each folder set, and only the second folder's count.
    EXPECT_EQ (emitted, (std::vector<int>{-1, -1, 1}));
    EXPECT_EQ (hold.getNumHeldCallsEnded(), 1); // asked to end, the first scan read no further file
    EXPECT_FALSE (contents->loading.get());
}

TEST_F (ContentsTest, AScanThatOutlastsTheWaitGivesWayToTheNewFolderWhenItEnds)
{
    const auto first = folder ("first");
    const auto second = folder ("second");
    addRecording (first, "REC00001.UGG");
    addRecording (second, "REC00009.UGG");
    // This stall ignores requests to end, so only release lets the first scan finish.
    auto& hold = startHeldScan (first, false);
    contents->folder.set (second.getFullPathName()); // waits 500 ms, then leaves the scan running
    EXPECT_TRUE (contents->loading.get());
    // Nothing is listed while the first scan is still running.
    EXPECT_TRUE (contents->getEntries().empty());

    // Once the first scan ends, the second folder is scanned and only its result is kept.
    hold.release();
    waitForResult (0);
    MessagePump::runFor (100);

    EXPECT_EQ (getNames(), (std::vector<juce::String>{"REC00009"}));
    EXPECT_EQ (emitted, (std::vector<int>{-1, -1, 1}));
    EXPECT_EQ (hold.getNumHeldCallsEnded(), 1); // the scan ran to its own end: never killed
    EXPECT_FALSE (contents->loading.get());
}

TEST_F (ContentsTest, StoppingDropsTheScanAndItsResult)
{
    const auto drive = folder ("drive");
    addRecording (drive, "REC00001.UGG");
    addRecording (drive, "REC00002.UGG");
    auto& hold = startHeldScan (drive, true);
    // stop asks the stalled scan to end, and its result is never posted.
    contents->stop();
    MessagePump::runFor (100);

    // Only the -1 from setting the folder arrives; no count follows it.
    EXPECT_EQ (emitted, (std::vector<int>{-1}));
    EXPECT_EQ (hold.getNumHeldCallsEnded(), 1);
    EXPECT_FALSE (contents->loading.get());
}

TEST_F (ContentsTest, DestroyingTheScannerDuringAScanWaitsForIt)
{
    const auto drive = folder ("drive");
    addRecording (drive, "REC00001.UGG");
    // The scan stalls inside its folder and heeds a request to end.
    startHeldScan (drive, true);
    contents.reset();         // the held call sees the request to end; the scan finishes and posts
    MessagePump::runFor (50); // its result finds no scanner

    EXPECT_EQ (emitted, (std::vector<int>{-1}));
}
