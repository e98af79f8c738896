/*
 * Drives the transport panel against a real FilePlayer reading a synthetic recording. It checks
 * which controls show, where they sit, when the jump buttons are enabled, and how the play button
 * follows and changes playback. The fixture owns the format manager, a background thread, the
 * player, two jump-target properties and the panel. load writes a file and hands its path to the
 * player, and click waits on the message loop for a button's click. Assertions read bounds,
 * enabled and toggle states, and pixels of snapshots.
 */
#include "app/Palette.h"
#include "audio/playback/FilePlayer.h"
#include "support/MessagePump.h"
#include "support/fixtures/SyntheticAudioFormat.h"
#include "support/fixtures/TestWavFile.h"
#include "ui/waveform/JumpTarget.h"
#include "ui/waveform/TransportPanel.h"

#include <gtest/gtest.h>

namespace
{
class TransportPanelTest : public ::testing::Test
{
protected:
    TransportPanelTest()
    {
        // Registered as the default format before any test calls load, so the player can open the
        // .synth file that load writes.
        formats.registerFormat (new SyntheticAudioFormat(), true);
        transport.setSize (584, 80);
    }

    // Writes 48000 * 20 = 960000 frames, then sets the player's file property, which makes the
    // panel show its buttons. A failing ASSERT here returns only from load, not from the test.
    void load()
    {
        SyntheticAudioFormat::Description d;
        d.length = 48000 * 20;
        const auto file = folder.getChildFile ("REC00001.synth");
        ASSERT_TRUE (SyntheticAudioFormat::write (file, d));
        player.file.set (file.getFullPathName());
    }

    // triggerClick delivers the click through the message loop. This pumps messages until the
    // temporary flag is set or 500 ms pass, then clears the handler it installed.
    void click (juce::Button& button)
    {
        auto clicked = false;
        button.onClick = [&clicked] { clicked = true; };
        button.triggerClick();
        MessagePump::runUntil ([&clicked] { return clicked; }, 500);
        button.onClick = nullptr;
    }

    // Members are built in declaration order, so the format manager, thread, player and properties
    // exist before the panel that references them, and the panel is destroyed first.
    juce::AudioFormatManager formats;
    TestWavFile::TemporaryFolder folder;
    juce::TimeSliceThread thread{"Test Background"};
    FilePlayer player{thread, formats};
    // noJumpTarget marks that there is no place to jump to. Both properties start with it, so the
    // jump buttons start disabled.
    Property<std::uint64_t> nextTarget{noJumpTarget};
    Property<std::uint64_t> previousTarget{noJumpTarget};
    TransportPanel transport{player, nextTarget, previousTarget};
};

TEST_F (TransportPanelTest, WithoutARecordingTheMarkShowsInPlaceOfTheButtons)
{
    EXPECT_FALSE (transport.getPlayButton().isVisible());
    const auto image = transport.createComponentSnapshot (transport.getLocalBounds());
    // With nothing loaded, the pixel at (285, 53), within the mark's place, has palette colour 36.
    // After loading, the same pixel differs.
    EXPECT_EQ (image.getPixelAt (285, 53), getColour (36));

    load();
    EXPECT_TRUE (transport.getPlayButton().isVisible());
    EXPECT_TRUE (transport.getNextButton().isVisible());
    EXPECT_TRUE (transport.getPreviousButton().isVisible());
    EXPECT_EQ (transport.getPlayButton().getBounds(), juce::Rectangle<int> (267, 20, 32, 32));
    EXPECT_NE (transport.createComponentSnapshot (transport.getLocalBounds()).getPixelAt (285, 53), getColour (36));

    player.file.set ({});
    EXPECT_FALSE (transport.getPlayButton().isVisible());
}

TEST_F (TransportPanelTest, TheButtonsSitAtTheirFixedPlacesWhateverTheWidth)
{
    load();
    const struct
    {
        const char* name;
        juce::Button& button;
        juce::Rectangle<int> bounds;
    } table[] = {{"previous", transport.getPreviousButton(), {215, 25, 24, 24}},
                 {"play", transport.getPlayButton(), {267, 20, 32, 32}},
                 {"next", transport.getNextButton(), {323, 25, 24, 24}}};

    // Checking the bounds at two widths shows that the controls keep fixed pixel positions rather
    // than following the panel's width.
    for (const auto width : {584, 860})
    {
        transport.setSize (width, 80);
        for (const auto& row : table)
            EXPECT_EQ (row.button.getBounds(), row.bounds) << row.name << " at width " << width;
    }
}

// The mark's 51 x 14 view box fills the width of its 70.19 x 18.83 place (250.9 to 321.09): its
// ink lands inside those columns, not wider as when its ink alone was fitted to the place.
TEST_F (TransportPanelTest, TheMarkIsDrawnByItsViewBoxWithinItsPlace)
{
    const auto image = transport.createComponentSnapshot (transport.getLocalBounds());
    juce::Range<int> inkColumns;
    auto found = false;

    for (int y = 10; y < 44; ++y) // above the gold dot
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f) // the near-white ink on the grey gradient
            {
                inkColumns = found ? inkColumns.getUnionWith ({x, x + 1}) : juce::Range<int> (x, x + 1);
                found = true;
            }

    ASSERT_TRUE (found);
    // Range ends are exclusive, so an end of 322 allows ink up to column 321, just past the
    // place's right edge at 321.09.
    EXPECT_GE (inkColumns.getStart(), 250);
    EXPECT_LE (inkColumns.getEnd(), 322);
    EXPECT_GE (inkColumns.getLength(), 60) << "the mark fills most of its place";
}

TEST_F (TransportPanelTest, AJumpIsOnlyWhileItHasATarget)
{
    load();
    EXPECT_FALSE (transport.getNextButton().isEnabled());
    EXPECT_FALSE (transport.getPreviousButton().isEnabled());

    // Sample positions. Setting either property enables its button without any message pumping.
    nextTarget.set (48000 * 5);
    previousTarget.set (0);
    EXPECT_TRUE (transport.getNextButton().isEnabled());
    EXPECT_TRUE (transport.getPreviousButton().isEnabled());

    click (transport.getNextButton());
    // The jump lands the player exactly on the target sample.
    EXPECT_EQ (player.getSamplePosition(), 48000u * 5);
    click (transport.getPreviousButton());
    EXPECT_EQ (player.getSamplePosition(), 0u);

    previousTarget.set (noJumpTarget);
    EXPECT_FALSE (transport.getPreviousButton().isEnabled());
}

TEST_F (TransportPanelTest, ASecondPressOnPlayPausesWhereItIsInsteadOfStartingAgain)
{
    load();
    player.setPosition (48000 * 3);

    // Playback starts from the 48000 * 3 position set before.
    click (transport.getPlayButton());
    EXPECT_TRUE (player.isRunning());

    // Pressed again before the published state follows: pauses, never rewinds.
    click (transport.getPlayButton());
    EXPECT_FALSE (player.isRunning());
    EXPECT_EQ (player.getSamplePosition(), 48000u * 3);

    click (transport.getPlayButton());
    EXPECT_TRUE (player.isRunning());
    // The third press resumes from the paused position rather than from the start.
    EXPECT_EQ (player.getSamplePosition(), 48000u * 3);
}

TEST_F (TransportPanelTest, ThePlayButtonShowsThePublishedState)
{
    load();
    // The toggle follows the player's playing property, so setting that property from outside
    // updates the button.
    player.playing.set (true);
    EXPECT_TRUE (transport.getPlayButton().getToggleState());
    player.playing.set (false);
    EXPECT_FALSE (transport.getPlayButton().getToggleState());
}
} // namespace
