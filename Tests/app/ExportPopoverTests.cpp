/*
 * Tests the export popover, a form of format, rate, bit-rate and sample-format boxes with a name
 * field that shows in a call-out bubble, asks a folder chooser for a destination and hands the
 * choices to an AudioExporter. The fixture builds a format manager and one background
 * TimeSliceThread that the FilePlayer and the exporter share, and gives the popover a
 * FakeFolderChooser while keeping a raw pointer to it. Tests set the boxes, press Export, pump the
 * message loop until the chooser is asking, answer it, and pump again until the exporter's
 * finished signal arrives. The thread is started only by tests that need an export to reach its
 * end. Teardown closes any bubble, destroys the popover, clears the player's file and only then
 * stops the thread.
 */
#include "app/Palette.h"
#include "app/ZelkCorvaneLookAndFeel.h"
#include "audio/export/AudioExporter.h"
#include "audio/formats/LAMEEncoderAudioFormat.h"
#include "audio/playback/FilePlayer.h"
#include "support/AppearanceGuard.h"
#include "support/CaseName.h"
#include "support/FailedAssertionHook.h"
#include "support/MessagePump.h"
#include "support/fixtures/ExternalDecoders.h"
#include "support/fixtures/SyntheticAudioFormat.h"
#include "support/fixtures/TestWavFile.h"
#include "ui/export/ExportPopover.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using State = AudioExporter::State;

/** Stands in for the desktop's folder dialog: remembers the question and answers when told. */
class FakeFolderChooser : public FolderChooser
{
public:
    // Records the question and stores the callback without calling it, so each test decides when
    // the dialog answers and with what. Every call counts in asked, and a call made while another
    // waits replaces the stored callback.
    void chooseFolder (const juce::String& title,
                       const juce::File& initialFolder,
                       std::function<void (const juce::File&)> chosen) override
    {
        ++asked;
        lastTitle = title;
        lastInitialFolder = initialFolder;
        pending = std::move (chosen);
    }

    // The popover may ask only after the click's messages are handled, so tests wait on this with
    // MessagePump::runUntil instead of checking right after the click.
    bool isAsking() const { return pending != nullptr; }

    /** The user's answer: a folder, or File() for a cancel. */
    void answer (const juce::File& folder)
    {
        // The member is cleared before the call, so isAsking is false while the callback runs, and
        // a question the callback itself starts stays pending instead of being wiped afterwards.
        auto callback = std::move (pending);
        pending = nullptr;
        callback (folder);
    }

    // asked counts every chooseFolder call; the two fields after it hold the arguments of the
    // latest one.
    int asked = 0;
    juce::String lastTitle;
    juce::File lastInitialFolder;

private:
    std::function<void (const juce::File&)> pending;
};

// The source recording's length, which the expected frame counts below derive from: 144000 frames
// at 48000 Hz is 3 s.
constexpr double sourceRate = 48000.0;
constexpr int sourceFrames = 144000; // 3 s

class ExportPopoverTest : public ::testing::Test
{
protected:
    ExportPopoverTest()
    {
        // WAV is registered as the default format (the true), the MP3 encoder and the synthetic
        // format as extra ones; all are in place before the popover is built.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new zelk::LAMEEncoderAudioFormat(), false);
        formats.registerFormat (new SyntheticAudioFormat(), false);
        // The popover takes ownership of the fake; the raw pointer stays valid until the popover
        // drops or replaces it, which matters for the chooser-replacement test.
        auto fake = std::make_unique<FakeFolderChooser>();
        chooser = fake.get();
        popover = std::make_unique<ExportPopover> (exporter, player, std::move (fake));
        // Delivering these now keeps the first-choice messages from arriving in the middle of a
        // test's own pumping.
        MessagePump::dispatchPending(); // the boxes announce their first choices
    }

    // The order matters: the bubble is cancelled and its messages handled before the popover it
    // holds is destroyed, and the thread is stopped last because the player and exporter run their
    // work on it.
    ~ExportPopoverTest() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        MessagePump::dispatchPending();
        popover.reset();
        player.file.set ({});
        thread.signalThreadShouldExit();
        thread.notify();
        thread.waitForThreadToExit (10000);
    }

    /** A 3 s stereo recording at 48 kHz, playing (the transport runs; nothing pulls it). */
    juce::String playRecording (const juce::String& name = "REC00012.wav")
    {
        // Writes a two-channel index signal into the temporary folder and points the player at it;
        // the returned path is what tests pass to open as the shown recording.
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (TestWavFile::write (file, TestWavFile::makeIndexSignal (2, sourceFrames), sourceRate));
        player.file.set (file.getFullPathName());
        player.play();
        return file.getFullPathName();
    }

    juce::File makeOutputFolder()
    {
        // A fresh subfolder of the temporary folder, so exported files never land beside the
        // source recording.
        const auto out = folder.getChildFile ("out");
        EXPECT_TRUE (out.createDirectory());
        return out;
    }

    /** Presses Export, answers the folder dialog with the folder and runs the export to its end. */
    std::optional<State> exportInto (const juce::File& destination)
    {
        // The thread must run for the export to progress. The finished signal is connected before
        // the click so the result cannot be missed, and the wait gives up after 30 s, leaving the
        // optional empty.
        thread.startThread();
        std::optional<State> result;
        const auto done = exporter.finished.connectScoped ([&result] (State s) { result = s; });
        popover->getExportButton().triggerClick();
        MessagePump::runUntil ([this] { return chooser->isAsking(); });
        chooser->answer (destination);
        MessagePump::runUntil ([&result] { return result.has_value(); }, 30000);
        return result;
    }

    // The popover has a CallOutBox ancestor exactly while its bubble shows, which makes the parent
    // chain a reliable bubble test.
    bool isInBubble() { return popover->findParentComponentOfClass<juce::CallOutBox>() != nullptr; }

    static int countAlertWindows()
    {
        // Counts alert windows on the desktop; tests use it to check that the user was told an
        // export is already under way.
        int count = 0;

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)) != nullptr)
                ++count;

        return count;
    }

    // Members are destroyed in reverse order, so the exporter and player go before the thread and
    // format manager they were given, and the temporary folder outlives everything that writes
    // into it.
    TestWavFile::TemporaryFolder folder;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread{"Export Background"};
    FilePlayer player{thread, formats};
    AudioExporter exporter{thread, formats};
    FakeFolderChooser* chooser = nullptr;
    std::unique_ptr<ExportPopover> popover;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// The form

TEST_F (ExportPopoverTest, StartsAsWavAt48kHzWith24BitsAndTheBitRateHidden)
{
    // Box ids carry their values: format 1 is WAV, rates are in Hz, bit rates in kbps and sample
    // formats in bits.
    EXPECT_EQ (popover->getFormatBox().getSelectedId(), 1);
    EXPECT_EQ (popover->getRateBox().getSelectedId(), 48000);
    EXPECT_EQ (popover->getBitRateBox().getSelectedId(), 256);
    EXPECT_EQ (popover->getSampleFormatBox().getSelectedId(), 24);
    EXPECT_FALSE (popover->getBitRateBox().isVisible());
    EXPECT_TRUE (popover->getSampleFormatBox().isVisible());
    EXPECT_EQ (popover->getRateBox().getText(), "48 kHz");
    EXPECT_EQ (popover->getSampleFormatBox().getText(), "24 bits pcm");
    EXPECT_EQ (popover->getBounds(), juce::Rectangle<int> (0, 0, 268, 232));
    EXPECT_EQ (popover->getNameField().getBounds(), juce::Rectangle<int> (19, 43, 235, 22));
    EXPECT_EQ (popover->getExportButton().getBounds(), juce::Rectangle<int> (139, 187, 112, 26));
    EXPECT_TRUE (popover->sourcePath.get().isEmpty());
    EXPECT_FALSE (popover->startMs.get().has_value());
}

TEST_F (ExportPopoverTest, Mp3ShowsTheBitRateInThePlaceOfTheSampleFormatAndWavSwapsBack)
{
    auto& bitRate = popover->getBitRateBox();
    auto& sampleFormat = popover->getSampleFormatBox();
    // The two boxes share one place, and only visibility and enablement decide which of them the
    // user sees.
    EXPECT_EQ (bitRate.getBounds(), sampleFormat.getBounds());

    popover->getFormatBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (bitRate.isVisible() && bitRate.isEnabled());
    EXPECT_FALSE (sampleFormat.isVisible() || sampleFormat.isEnabled());

    popover->getFormatBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (bitRate.isVisible() || bitRate.isEnabled());
    EXPECT_TRUE (sampleFormat.isVisible() && sampleFormat.isEnabled());
}

namespace
{
struct FilterCase : NamedCase
{
    // The name field's text before the edit starts.
    const char* before;
    bool selectAll;                  // the new text replaces the whole name
    std::vector<const char*> inputs; // one insertion each: a typed key or a paste
    const char* expected;
};

class NameFilterTest : public ExportPopoverTest, public ::testing::WithParamInterface<FilterCase>
{
};

// Five hand-written cases plus one per removed character. Example: "take" plus
// "_one:two*three?four|five" loses the four removed characters and is then cut to 19, giving
// "take_onetwothreefou"; "Take 2 (final) -_+=!$%&'" keeps its characters but stops after the 19th,
// the '='.
std::vector<FilterCase> filterCases()
{
    std::vector<FilterCase> cases{
        {{"TypedWithAFullStopAndASlash"}, "", false, {"a", ".", "b", "/", "c"}, "abc"},
        {{"TheTwentiethCharacterIsRefused"}, "abcdefghijklmnopqrs", false, {"t"}, "abcdefghijklmnopqrs"},
        {{"APasteIsCleanedAndCut"}, "take", false, {"_one:two*three?four|five"}, "take_onetwothreefou"},
        {{"APasteOverTheSelectionMayUseItsRoom"}, "abcdefghijklmnopqrs", true, {"new<name>"}, "newname"},
        {{"OtherCharactersStay"}, "", false, {"Take 2 (final) -_+=!$%&'"}, "Take 2 (final) -_+="},
    };

    // Parallel to characters: both arrays need the same count and order, since the loop pairs them
    // by index.
    static const char* const names[] = {"FullStop",
                                        "DoubleQuote",
                                        "NumberSign",
                                        "AtSign",
                                        "Comma",
                                        "Semicolon",
                                        "Colon",
                                        "LessThan",
                                        "GreaterThan",
                                        "Asterisk",
                                        "Circumflex",
                                        "VerticalBar",
                                        "QuestionMark",
                                        "Backslash",
                                        "Slash"};
    static const char* const characters[] = {
        ".", "\"", "#", "@", ",", ";", ":", "<", ">", "*", "^", "|", "?", "\\", "/"};

    // Each case inserts one removed character after "ab", and the name must still read "ab".
    for (size_t i = 0; i < std::size (names); ++i)
        cases.push_back ({{names[i]}, "ab", false, {characters[i]}, "ab"});

    return cases;
}
} // namespace

TEST_P (NameFilterTest, TheNameKeepsNoneOfTheRemovedCharactersAndAtMost19)
{
    const auto& c = GetParam();
    auto& field = popover->getNameField();
    // Without notification, so the starting text never reaches the popover as a user edit.
    field.setText (c.before, juce::dontSendNotification);
    {
        // Not on screen, the editor cannot take the focus, which the framework warns about; the
        // filter needs none, and a window on screen would lose the focus to other tests'.
        const FailedAssertionHook::Allowance focusOffScreen ("juce_Component.cpp:2990");
        // The allowance lasts only for the braces, so the warning stays fatal everywhere else in
        // the test.
        field.showEditor();
    }
    auto* editor = field.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);

    // With the selection, an insertion replaces the full 19 characters, so "new<name>" becomes
    // "newname"; otherwise it appends and meets the length limit.
    if (c.selectAll)
        editor->selectAll();
    else
        editor->moveCaretToEnd();

    // Each input goes in as its own insertion, so the filter and the limit apply per keystroke or
    // paste.
    for (auto* input : c.inputs)
        editor->insertTextAtCaret (input);

    // The true asks for the open editor's current contents rather than the label's committed text.
    EXPECT_EQ (field.getText (true), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (Inputs, NameFilterTest, ::testing::ValuesIn (filterCases()), CaseName());

TEST_F (ExportPopoverTest, TheNameFollowsTheRecordingAndAnEditedNameSurvivesReopening)
{
    // The name starts as the recording's file name without its extension.
    popover->open ("/drive/REC00012.UGG", {}, {}, {100, 100, 80, 30});
    EXPECT_EQ (popover->getNameField().getText(), "REC00012");

    popover->getNameField().setText ("interview", juce::sendNotificationSync);
    popover->open ("/drive/REC00012.UGG", {}, {}, {100, 100, 80, 30});
    EXPECT_EQ (popover->getNameField().getText(), "interview");

    // A different recording replaces even a name the user edited.
    popover->open ("/drive/REC00013.UGG", {}, {}, {100, 100, 80, 30});
    EXPECT_EQ (popover->getNameField().getText(), "REC00013");
}

TEST_F (ExportPopoverTest, TheWholeRecordingAfterARangeClearsTheRange)
{
    // The range is given in milliseconds as optionals; leaving both empty means the whole
    // recording.
    popover->open ("/drive/REC00012.UGG", 1000, 2500, {100, 100, 80, 30});
    EXPECT_EQ (popover->startMs.get(), std::optional<std::int64_t> (1000));
    EXPECT_EQ (popover->endMs.get(), std::optional<std::int64_t> (2500));

    popover->open ("/drive/REC00012.UGG", {}, {}, {100, 100, 80, 30});
    EXPECT_FALSE (popover->startMs.get().has_value());
    EXPECT_FALSE (popover->endMs.get().has_value());
}

// ---------------------------------------------------------------------------------------------
// The bubble

TEST_F (ExportPopoverTest, OpeningAgainReplacesTheBubbleAndDismissingItKeepsThePopover)
{
    popover->open ("/drive/REC00012.UGG", {}, {}, {100, 100, 80, 30});
    auto* first = popover->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isCurrentlyModal());

    // The second open replaces the first bubble, so only one modal component remains once the
    // messages have run.
    popover->open ("/drive/REC00012.UGG", {}, {}, {300, 100, 80, 30});
    MessagePump::runFor (50);
    auto* second = popover->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);

    second->exitModalState (0);
    MessagePump::runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    MessagePump::runFor (50);
    // The bubble goes but the popover survives, detached and still holding its name, because the
    // fixture owns it.
    EXPECT_EQ (popover->getParentComponent(), nullptr);
    EXPECT_EQ (popover->getNameField().getText(), "REC00012");
}

TEST_F (ExportPopoverTest, TheBubbleWaitsInTheBackgroundWhileTheFolderDialogIsOpen)
{
    bool foreground = true;
    // The popover asks this function whether the program has the foreground, so the test can
    // switch it at will.
    popover->isProgramInForeground = [&foreground] { return foreground; };
    popover->open (playRecording(), {}, {}, {100, 100, 80, 30});
    popover->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return chooser->isAsking(); }));

    foreground = false; // the dialog, another program, has the focus
    // Long enough for the popover to notice the background; while its dialog waits, that must not
    // dismiss the bubble.
    MessagePump::runFor (600);
    EXPECT_TRUE (isInBubble());

    foreground = true;
    chooser->answer ({});
    MessagePump::runFor (300);
    EXPECT_TRUE (isInBubble()); // the cancel returns to the form

    foreground = false; // without a dialog, leaving the foreground dismisses it
    EXPECT_TRUE (MessagePump::runUntil ([this] { return !isInBubble(); }, 2000));
}

namespace
{
struct LookCase : NamedCase
{
    bool dark;
};

class ExportPopoverLook : public ExportPopoverTest, public ::testing::WithParamInterface<LookCase>
{
};
} // namespace

TEST_P (ExportPopoverLook, TheBubbleShowsTheFieldsInTheAppearancesColours)
{
    AppearanceGuard appearance (GetParam().dark);
    // The look and feel is reset to nullptr at the end of the test, before this local one is
    // destroyed, because JUCE asserts if a look and feel is deleted while still in use.
    ZelkCorvaneLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    popover->open ("/drive/REC00012.UGG", {}, {}, {200, 100, 80, 30});
    auto* box = popover->findParentComponentOfClass<juce::CallOutBox>();
    ASSERT_NE (box, nullptr);
    MessagePump::runFor (50);

    const auto image = box->createComponentSnapshot (box->getLocalBounds());
    // Converts a point inside a child component into the bubble's coordinates, so one snapshot can
    // be probed for every field.
    const auto at = [box, &image] (juce::Component& c, int x, int y)
    {
        const auto p = box->getLocalPoint (&c, juce::Point<int> (x, y));
        return image.getPixelAt (p.x, p.y);
    };
    const auto screenshots = juce::File (ZC_SCREENSHOTS_DIR);
    screenshots.createDirectory();
    // A FileOutputStream appends to an existing file, so the position is reset and the file
    // truncated to overwrite an earlier run's screenshot.
    juce::FileOutputStream png (screenshots.getChildFile (juce::String ("export-popover-") + GetParam().name + ".png"));
    png.setPosition (0);
    png.truncate();
    juce::PNGImageFormat().writeImageToStream (image, png);

    // Each probe point lies inside the named component, away from its edges and text.
    EXPECT_EQ (at (popover->getNameField(), 230, 11), getColour (33));
    EXPECT_EQ (at (popover->getExportButton(), 8, 13), getColour (32));
    // The bubble's background has to differ from the field's colour, or the field would not show
    // against it.
    EXPECT_NE (at (*popover, 5, 5), getColour (33)); // the bubble's own background around the fields

    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    MessagePump::dispatchPending();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Appearances,
                          ExportPopoverLook,
                          ::testing::Values (LookCase{{"light"}, false}, LookCase{{"dark"}, true}),
                          CaseName());

// ---------------------------------------------------------------------------------------------
// The recording going from under the bubble

namespace
{
struct PlayerFileCase : NamedCase
{
    /** What the player's file becomes while the bubble shows, given the recording shown. */
    std::function<void (Property<juce::String>& file, const juce::String& shown)> change;
    // Whether the bubble should survive the change: only when the player still has the recording
    // that is shown.
    bool bubbleStays;
};

class ExportPopoverPlayerFile : public ExportPopoverTest, public ::testing::WithParamInterface<PlayerFileCase>
{
};
} // namespace

TEST_P (ExportPopoverPlayerFile, TheBubbleGoesWhenThePlayersRecordingEmptiesOrChanges)
{
    const auto& c = GetParam();
    const auto shown = playRecording();
    popover->open (shown, {}, {}, {100, 100, 80, 30});
    ASSERT_TRUE (isInBubble());

    // Changes the player's file while the bubble shows; the pump after it lets the popover react
    // before the check.
    c.change (player.file, shown);
    MessagePump::runFor (50);

    EXPECT_EQ (isInBubble(), c.bubbleStays);
}

INSTANTIATE_TEST_SUITE_P (
    Changes,
    ExportPopoverPlayerFile,
    ::testing::Values (
        // The unit was unplugged: the recordings list empties and the player's file with it.
        PlayerFileCase{{"Emptied"}, [] (auto& file, auto&) { file.set ({}); }, false},
        PlayerFileCase{{"AnotherRecording"}, [] (auto& file, auto& shown) { file.set (shown + ".other"); }, false},
        PlayerFileCase{{"TheSameRecordingAgain"}, [] (auto& file, auto& shown) { file.forceSet (shown); }, true}),
    CaseName());

// The folder arrives after the player's file was cleared, so the popover starts nothing and closes
// the bubble.
TEST_F (ExportPopoverTest, AFolderAnsweredAfterTheRecordingWentStartsNothing)
{
    popover->open (playRecording(), {}, {}, {100, 100, 80, 30});
    popover->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return chooser->isAsking(); }));

    player.file.set ({});
    chooser->answer (makeOutputFolder());
    MessagePump::runFor (50);

    EXPECT_EQ (exporter.getState(), State::Idle);
    EXPECT_TRUE (exporter.getOutputFiles().empty());
    EXPECT_FALSE (isInBubble());
}

// ---------------------------------------------------------------------------------------------
// Export

TEST_F (ExportPopoverTest, ACancelledFolderChoiceStopsNothingStartsNothingAndKeepsThePopover)
{
    popover->open (playRecording(), {}, {}, {100, 100, 80, 30});
    popover->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return chooser->isAsking(); }));
    // The dialog starts where getInitialFolder points, and that folder has to exist.
    EXPECT_EQ (chooser->lastInitialFolder, ExportPopover::getInitialFolder());
    EXPECT_TRUE (chooser->lastInitialFolder.isDirectory());

    chooser->answer ({});
    MessagePump::runFor (50);

    // A cancel changes nothing: playback goes on, the exporter stays idle and the form stays open
    // for another try.
    EXPECT_TRUE (player.isRunning());
    EXPECT_EQ (exporter.getState(), State::Idle);
    EXPECT_TRUE (exporter.getOutputFiles().empty());
    EXPECT_TRUE (isInBubble());
}

TEST_F (ExportPopoverTest, PlaybackStopsOnlyOnceAFolderIsChosenAndTheBubbleCloses)
{
    popover->open (playRecording(), {}, {}, {100, 100, 80, 30});
    const auto out = makeOutputFolder();
    // Started so the export can run to its end; the final wait needs that.
    thread.startThread();
    popover->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return chooser->isAsking(); }));
    EXPECT_TRUE (player.isRunning());

    chooser->answer (out);
    // Checked right after the answer, before any pumping: the stop, the rewind to 0 and the start
    // of the export all happen inside the answer's callback.
    EXPECT_FALSE (player.isRunning());
    EXPECT_EQ (player.getSamplePosition(), 0u);
    EXPECT_NE (exporter.getState(), State::Idle);
    EXPECT_TRUE (MessagePump::runUntil ([this] { return !isInBubble(); }));
    EXPECT_TRUE (MessagePump::runUntil ([this] { return exporter.getState() == State::Idle; }, 30000));
}

TEST_F (ExportPopoverTest, AReplacedChooserAsksFromThenOnButNotWhileTheOpenDialogWaits)
{
    popover->open (playRecording(), {}, {}, {100, 100, 80, 30});
    popover->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return chooser->isAsking(); }));

    // While the dialog waits, the popover keeps the chooser that opened it (the offered one goes).
    popover->setFolderChooser (std::make_unique<FakeFolderChooser>());
    chooser->answer ({});
    popover->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return chooser->isAsking(); }));
    EXPECT_EQ (chooser->asked, 2);
    chooser->answer ({});

    // Once nothing waits, the next Export asks the new one.
    auto replacement = std::make_unique<FakeFolderChooser>();
    auto* taken = replacement.get();
    popover->setFolderChooser (std::move (replacement));
    chooser = taken; // the first one is gone with the replacement
    popover->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([taken] { return taken->isAsking(); }));
    taken->answer ({});
    MessagePump::runFor (50);
    EXPECT_TRUE (player.isRunning());
    EXPECT_TRUE (isInBubble());
}

TEST_F (ExportPopoverTest, AnEmptyDocumentsFolderStartsTheDialogAtHome)
{
    const auto home = folder.getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    // HOME is swapped for a temporary folder so getInitialFolder can be checked with and without a
    // Documents folder, and it is restored before the expectations run.
    const juce::String savedHome (std::getenv ("HOME"));
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto withoutDocuments = ExportPopover::getInitialFolder();
    ASSERT_TRUE (home.getChildFile ("Documents").createDirectory());
    const auto withDocuments = ExportPopover::getInitialFolder();
    setenv ("HOME", savedHome.toRawUTF8(), 1);

    EXPECT_EQ (withoutDocuments, home);
    EXPECT_EQ (withDocuments, home.getChildFile ("Documents"));
}

namespace
{
// One export run: the four box choices, an optional range in ms, and the expected file name,
// exporter settings, codec and frame count.
struct ExportCase : NamedCase
{
    int formatId;
    int rateId;
    int kbps;
    int bits;
    std::optional<std::int64_t> startMs, endMs;
    // The file name within the output folder, taken from the recording's name with the chosen
    // format's extension.
    const char* expectedFile;
    ExportSettings expectedSettings;
    const char* expectedCodec;
    // Frames per channel. A range of 1000 to 2500 ms is 1.5 s, or 72000 frames at 48 kHz; 500 to
    // 2000 ms at 44.1 kHz is 66150.
    int expectedFrames;
};

class ExportedFileTest : public ExportPopoverTest, public ::testing::WithParamInterface<ExportCase>
{
};
} // namespace

TEST_P (ExportedFileTest, TheExporterGetsAllFourChoicesAndTheFileHasTheExactLength)
{
    const auto& c = GetParam();
    popover->open (playRecording(), c.startMs, c.endMs, {100, 100, 80, 30});
    // MP3 at 320 kbps first: the bit rate is kept and handed on even when WAV is chosen after.
    popover->getFormatBox().setSelectedId (2, juce::sendNotificationSync);
    // The bit rate is set while MP3 is chosen, because the box is hidden and disabled under WAV.
    popover->getBitRateBox().setSelectedId (c.kbps, juce::sendNotificationSync);
    popover->getFormatBox().setSelectedId (c.formatId, juce::sendNotificationSync);
    popover->getRateBox().setSelectedId (c.rateId, juce::sendNotificationSync);
    popover->getSampleFormatBox().setSelectedId (c.bits, juce::sendNotificationSync);
    const auto out = makeOutputFolder();

    ASSERT_EQ (exportInto (out), std::optional<State> (State::Finished));

    // The settings hold the kbps even for WAV, as in {".wav", 48000.0, 320, 24}.
    EXPECT_EQ (exporter.settings.get(), c.expectedSettings);
    ASSERT_EQ (exporter.getOutputFiles().size(), 1u);
    const auto file = exporter.getOutputFiles()[0];
    EXPECT_EQ (file, out.getChildFile (c.expectedFile));
    // External tools check the file independently of the program's own readers.
    const auto probe = ExternalDecoders::probe (file);
    ASSERT_TRUE (probe.ok);
    EXPECT_EQ (probe.codec, c.expectedCodec);
    EXPECT_EQ (probe.sampleRate, c.rateId);

    if (c.formatId == 2)
    {
        // The decoded MP3 must have exactly the expected frames, so any padding the encoder adds
        // must not show in the decoded length.
        const auto decoded = ExternalDecoders::decodeMp3 (file);
        ASSERT_TRUE (decoded.ok);
        EXPECT_EQ (decoded.samples.getNumSamples(), c.expectedFrames);
    }
    else
    {
        const auto words = ExternalDecoders::readWordsWithSox (file);
        ASSERT_TRUE (words.has_value());
        // sox gives one word per sample, so two channels yield twice the frame count.
        EXPECT_EQ ((int) words->size(), c.expectedFrames * 2);
    }
}

INSTANTIATE_TEST_SUITE_P (Choices,
                          ExportedFileTest,
                          ::testing::Values (ExportCase{{"WholeRecordingAsWav24"},
                                                        1,
                                                        48000,
                                                        320,
                                                        24,
                                                        {},
                                                        {},
                                                        "REC00012.wav",
                                                        {".wav", 48000.0, 320, 24},
                                                        "pcm_s24le",
                                                        sourceFrames},
                                             ExportCase{{"RangeAsWavFloat"},
                                                        1,
                                                        48000,
                                                        320,
                                                        32,
                                                        1000,
                                                        2500,
                                                        "REC00012.wav",
                                                        {".wav", 48000.0, 320, 32},
                                                        "pcm_f32le",
                                                        72000},
                                             ExportCase{{"RangeAsMp3At44k"},
                                                        2,
                                                        44100,
                                                        192,
                                                        24,
                                                        500,
                                                        2000,
                                                        "REC00012.mp3",
                                                        {".mp3", 44100.0, 192, 24},
                                                        "mp3",
                                                        66150},
                                             ExportCase{{"WholeRecordingAsMp3"},
                                                        2,
                                                        48000,
                                                        128,
                                                        32,
                                                        {},
                                                        {},
                                                        "REC00012.mp3",
                                                        {".mp3", 48000.0, 128, 32},
                                                        "mp3",
                                                        sourceFrames}),
                          CaseName());

TEST_F (ExportPopoverTest, TheTypedNameNamesTheFileAndABlankNameFallsBackToTheRecordings)
{
    popover->open (playRecording(), {}, {}, {100, 100, 80, 30});
    const auto out = makeOutputFolder();

    popover->getNameField().setText ("interview", juce::sendNotificationSync);
    ASSERT_EQ (exportInto (out), std::optional<State> (State::Finished));
    EXPECT_EQ (exporter.getOutputFiles()[0], out.getChildFile ("interview.wav"));

    // A name of only spaces counts as blank, and the file takes the recording's name instead.
    popover->getNameField().setText ("   ", juce::sendNotificationSync);
    ASSERT_EQ (exportInto (out), std::optional<State> (State::Finished));
    EXPECT_EQ (exporter.getOutputFiles()[0], out.getChildFile ("REC00012.wav"));
    // No file named after the output folder appears beside it, as one would if the blank name
    // produced an empty file name.
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

TEST_F (ExportPopoverTest, WhileAnExportRunsNothingIsStoppedOrStartedAndTheUserIsTold)
{
    // The background thread does not run: the export started here stays under way.
    const auto busySource = playRecording ("REC00001.wav");
    exporter.settings.set ({".wav", 48000.0, 256, 24});
    // With the thread not started, this export stays under way for the rest of the test.
    exporter.start ({{busySource, makeOutputFolder().getChildFile ("first").getFullPathName(), {}, {}}});
    ASSERT_NE (exporter.getState(), State::Idle);
    const auto settingsBefore = exporter.settings.get();

    popover->open (busySource, {}, {}, {100, 100, 80, 30});
    popover->getExportButton().triggerClick();
    MessagePump::runFor (50);

    // A busy exporter stops the popover before it asks for a folder: playback goes on, the
    // settings are untouched and one alert tells the user.
    EXPECT_EQ (chooser->asked, 0);
    EXPECT_TRUE (player.isRunning());
    EXPECT_EQ (countAlertWindows(), 1);
    EXPECT_EQ (exporter.settings.get(), settingsBefore);
}

TEST_F (ExportPopoverTest, AnExportStartedWhileTheDialogWasOpenLeavesPlaybackAndTheExporterAlone)
{
    const auto source = playRecording();
    popover->open (source, {}, {}, {100, 100, 80, 30});
    popover->getFormatBox().setSelectedId (2, juce::sendNotificationSync);
    popover->getExportButton().triggerClick();
    ASSERT_TRUE (MessagePump::runUntil ([this] { return chooser->isAsking(); }));

    // Another export starts while the dialog waits; when the answer comes, the popover must stop
    // nothing and leave the exporter's settings and output alone.
    const ExportSettings other{".wav", 44100.0, 256, 24};
    exporter.settings.set (other);
    exporter.start ({{source, makeOutputFolder().getChildFile ("first").getFullPathName(), {}, {}}});
    chooser->answer (folder.getChildFile ("out"));
    MessagePump::runFor (50);

    EXPECT_TRUE (player.isRunning());
    EXPECT_EQ (exporter.settings.get(), other);
    EXPECT_EQ (exporter.getOutputFiles().size(), 1u);
    EXPECT_EQ (countAlertWindows(), 1);
    // Because nothing was started, the bubble stays open with the form.
    EXPECT_TRUE (isInBubble());
}
