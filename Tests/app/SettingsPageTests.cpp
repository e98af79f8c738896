/*
 * Tests the settings page built on one simulated receiver and the right panel built on a simulated
 * transmitter and receiver. SettingsPageTest::start builds the simulated core and adjusts the
 * reported firmware and name of its one slot. It then makes the page, counts the page's
 * firmware-update signal through a scoped connection, and points the page at the slot's id. Tests
 * read the version and update lines, send mouse events directly or through the window peer, and
 * compare bounds and snapshot pixels. Each fixture tears down in the reverse order: the listener
 * and the page or panel go before the core they use.
 */
#include "app/Palette.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "device/KnownDevice.h"
#include "device/ZelkCorvaneSession.h"
#include "simulated/PeerInput.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/SyntheticMouse.h"
#include "support/fixtures/TestWavFile.h"
#include "support/simulator/SimulatedUnitsCore.h"
#include "ui/main/MessagesOverlay.h"
#include "ui/settings/RightPanel.h"
#include "ui/settings/SettingsPage.h"
#include "ui/settings/VersionText.h"
#include "ui/waveform/TransportPanel.h"
#include "ui/waveform/WaveformPanel.h"

#include <gtest/gtest.h>

namespace
{
// Returns the firmware packaged with the app for the transmitter's product id. The receiver
// fixture uses it as its baseline too.
FirmwareVersion getPackaged()
{
    return getPackagedFirmwareVersion (makerVendorId, transmitterProductId);
}

/** A unit's USB release number for a version (one nibble per part, as 0x0168 is 1.6.8). */
juce::uint16 toReleaseNumber (const FirmwareVersion& version)
{
    // Example: 1.6.8 gives 0x100 | 0x60 | 0x8 = 0x0168. Minor and patch have four bits each, so
    // only 0 to 15 fit.
    return (juce::uint16) ((version.versionMajor << 8) | (version.versionMinor << 4) | version.versionPatch);
}

/** The settings page on a simulated receiver whose firmware is the packaged one shifted by a number of patches. */
class SettingsPageTest : public ::testing::Test
{
protected:
    // The order matters: the slot's name and version are set before the page is made, and deviceId
    // is set last so the page reads the slot as adjusted.
    void start (int patchesFromPackaged = 0, const juce::String& name = "Desk")
    {
        auto receiver = SimulatedUnit::receiver();
        // The simulated unit starts on the packaged firmware, and the shift is applied to the slot
        // afterwards.
        receiver.releaseNumber = toReleaseNumber (getPackaged());
        simulated = std::make_unique<SimulatedUnitsCore> (std::vector<SimulatedUnit::Settings>{receiver});
        getSlot().device->stopTimer();
        // Lets queued messages run for 20 ms before the slot's values are changed.
        MessagePump::runFor (20);
        getSlot().name.set (name);

        // The firmware the slot reports (a unit with older firmware is in use when it only may be updated).
        getSlot().version.versionPatch = (juce::uint8) (getSlot().version.versionPatch + patchesFromPackaged);

        page = std::make_unique<SettingsPage> (*getCore().session, *getCore().diskFormatter, firmwareUpdateRequest);
        // The layout test's bounds are worked out from this 584 by 560 size.
        page->setSize (584, 560);
        // Counts each request; the bool the signal carries is not checked.
        connection = firmwareUpdateRequest.connectScoped ([this] (bool) { ++updateRequests; });
        page->deviceId.set (simulated->idOf (0));
    }

    // Drops the listener first, then the page, then the core that owns the page's session.
    ~SettingsPageTest() override
    {
        connection.reset();
        page.reset();
        simulated.reset();
    }

    AppCore& getCore() { return simulated->getCore(); }
    DeviceSlot& getSlot() { return getCore().session->getDeviceSlot (simulated->idOf (0)); }

    Signal<bool> firmwareUpdateRequest;
    ScopedConnection connection;
    int updateRequests = 0;
    std::unique_ptr<SimulatedUnitsCore> simulated;
    std::unique_ptr<SettingsPage> page;
};

// The text form is plain decimal, unlike release numbers, so a part of 255 is written out whole.
TEST (VersionText, WritesThreeDecimalParts)
{
    EXPECT_EQ (versionText (1, 6, 8), "1.6.8");
    EXPECT_EQ (versionText (12, 0, 255), "12.0.255");
}

// Holds a shift from the packaged patch and whether the page should call the unit up to date.
struct FirmwareCase
{
    const char* name;
    int patchesFromPackaged;
    bool upToDate;

    friend void PrintTo (const FirmwareCase& c, std::ostream* out) { *out << c.name; }
};

class FirmwareLines : public SettingsPageTest, public ::testing::WithParamInterface<FirmwareCase>
{
};

// The version line shows the unit's shifted version, and exactly one of the up-to-date sentence
// and the update notice is visible. The notice names the packaged version in palette colour 18
// whether it shows or not.
TEST_P (FirmwareLines, SayWhetherAnUpdateIsAvailable)
{
    const auto& c = GetParam();
    start (c.patchesFromPackaged);
    const auto packaged = getPackaged();
    auto unitVersion = packaged;
    // Applies the same shift start applied to the slot, so the expected text matches it.
    unitVersion.versionPatch = (juce::uint8) (unitVersion.versionPatch + c.patchesFromPackaged);

    EXPECT_EQ (page->getVersionLine().getText(), juce::translate ("Version") + " " + unitVersion.toString());
    EXPECT_EQ (page->getUpToDateSentence().isVisible(), c.upToDate);
    EXPECT_EQ (page->getUpdateNotice().isVisible(), !c.upToDate);
    EXPECT_EQ (page->getUpdateNotice().getText(), juce::translate ("Update available") + " " + packaged.toString());
    EXPECT_EQ (page->getUpdateNotice().findColour (juce::Label::textColourId), getColour (18));
}

// Only an older unit offers an update; a newer one counts as up to date.
INSTANTIATE_TEST_SUITE_P (Versions,
                          FirmwareLines,
                          ::testing::Values (FirmwareCase{"Packaged", 0, true},
                                             FirmwareCase{"Older", -1, false},
                                             FirmwareCase{"Newer", 1, true}),
                          CaseName());

// mouseUp is called on the page with events aimed at one of its components. A release on the
// notice asks for the update once.
TEST_F (SettingsPageTest, ReleasingTheMouseOnTheUpdateNoticeAsksForTheUpdateOnce)
{
    // The unit is one patch older than the packaged firmware.
    start (-1);
    auto& notice = page->getUpdateNotice();

    page->mouseUp (makeMouseEvent (notice, {5.0f, 5.0f}));
    EXPECT_EQ (updateRequests, 1);

    // A release elsewhere on the page asks for nothing.
    page->mouseUp (makeMouseEvent (*page, {5.0f, 5.0f}));
    EXPECT_EQ (updateRequests, 1);
}

// Through the window's peer, as a user's mouse gives it: a drag that starts on the line asks for
// nothing, wherever it ends; a click does.
TEST_F (SettingsPageTest, ADragFromTheUpdateNoticeAsksForNothing)
{
    // Peer input needs a real window, so the test is skipped without an X display.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    start (-1);
    // The page is put on the desktop at 100, 100 so the notice has screen bounds the peer input
    // can aim at.
    page->setTopLeftPosition (100, 100);
    page->addToDesktop (0);
    page->setVisible (true);
    auto& notice = page->getUpdateNotice();
    ASSERT_TRUE (notice.isShowing());
    // Both drags and the click start at the notice's centre.
    const auto from = notice.getScreenBounds().getCentre();
    PeerInput input;

    input.drag (from, from + juce::Point<int> (40, 0));  // released on the line
    input.drag (from, from + juce::Point<int> (0, 150)); // released off it
    EXPECT_EQ (updateRequests, 0);

    input.click (from);
    EXPECT_EQ (updateRequests, 1);
    // The page is taken off the desktop before the fixture deletes it.
    page->removeFromDesktop();
}

// With an empty name the heading falls back to the product name, and a later rename of the slot
// reaches it. The serial line shows the simulated receiver's serial after "UID: ".
TEST_F (SettingsPageTest, HeadingShowsTheNameOrTheProductAndFollowsRenames)
{
    start (0, "");
    EXPECT_EQ (page->title, "Veltra II");

    getSlot().name.set ("Camera B");
    EXPECT_EQ (page->title, "Camera B");
    EXPECT_EQ (page->getSerialLine().getText(), "UID: 5E6F7A8B");
}

TEST_F (SettingsPageTest, LetsGoOfTheNameOfAUnitNoLongerShown)
{
    start();
    // -1 shows no unit, so a rename of the slot after it leaves the heading as it was.
    page->deviceId.set (-1);
    getSlot().name.set ("Elsewhere");
    EXPECT_EQ (page->title, "Desk");
}

// Worked layout: the settings panel takes the top 238 pixels, and the lines below it all start at
// x 205 with width 379. The version line sits 13 below the panel at 251, the sentence at 270, and
// the serial line at 238 + 84 = 322.
TEST_F (SettingsPageTest, StacksTheBandsUnderTheSettingsPanel)
{
    start();
    ASSERT_TRUE (page->getSettings().isVisible());
    EXPECT_EQ (page->getSettings().getBounds(), juce::Rectangle<int> (0, 0, 584, 238));
    EXPECT_EQ (page->getVersionLine().getBounds(), juce::Rectangle<int> (205, 238 + 13, 379, 19));
    EXPECT_EQ (page->getUpToDateSentence().getBounds(), juce::Rectangle<int> (205, 238 + 32, 379, 19));
    EXPECT_EQ (page->getSerialLine().getBounds(), juce::Rectangle<int> (205, 238 + 64 + 7 + 13, 379, 19));

    auto& viewport = page->getViewport();
    // The viewport starts under the 90-pixel header and takes the remaining 560 - 90 = 470. It is
    // wider by the scroll bar's thickness, so the 584-wide content keeps its width.
    EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (0, 90, 584 + viewport.getScrollBarThickness(), 470));
    EXPECT_EQ (viewport.getViewedComponent()->getBounds(), juce::Rectangle<int> (0, 0, 584, 470));
}

// The 20 x 12 badge fills the height of its 20 x 30 box: 50 x 30 about the box's centre.
TEST_F (SettingsPageTest, DrawsTheBadgeFillingItsBoxPastItsSides)
{
    start();
    ASSERT_NE (page->getBadge(), nullptr);
    // The box is 20 wide at y 31, so a 50-wide badge about its centre reaches 15 pixels past each
    // side.
    const auto box = page->getBadgeBox().toNearestInt();
    EXPECT_EQ (box.getY(), 31);
    EXPECT_EQ (box.getWidth(), 20);

    // Only the 90-pixel header above the viewport is drawn.
    const auto image = page->createComponentSnapshot ({0, 0, 584, 90});
    const auto ink = getColour (3);
    auto inkLeftOfTheBox = false;

    // Scans from 15 to 6 pixels left of the box along its centre row. That range lies inside the
    // badge's overhang but away from the box's own edge.
    for (int x = box.getX() - 15; x < box.getX() - 5; ++x)
        inkLeftOfTheBox = inkLeftOfTheBox || image.getPixelAt (x, box.getCentreY()) == ink;

    EXPECT_TRUE (inkLeftOfTheBox);
}

//==============================================================================
/** The right panel on a simulated transmitter with a drive of two recordings. */
class RightPanelTest : public ::testing::Test
{
protected:
    // Builds one transmitter and one receiver. The panel takes the core's parts and the fixture's
    // Properties and signal, which all live as long as the fixture.
    RightPanelTest()
        : simulated (std::make_unique<SimulatedUnitsCore> (
              std::vector<SimulatedUnit::Settings>{SimulatedUnit::transmitter(), SimulatedUnit::receiver()}))
    {
        auto& core = simulated->getCore();
        panel = std::make_unique<RightPanel> (*core.session,
                                              *core.player,
                                              *core.formatManager,
                                              settingsDeviceId,
                                              *core.exporter,
                                              selectedDeviceId,
                                              *core.contents,
                                              *core.diskFormatter,
                                              showFirmwareUpdate);
        // At 584 by 640 the panel has an 80-pixel transport below a 560-pixel page.
        panel->setSize (584, 640);
    }

    // The panel goes before the core it refers to.
    ~RightPanelTest() override
    {
        panel.reset();
        simulated.reset();
    }

    // Both ids start at -1, meaning no unit.
    Property<int> selectedDeviceId{-1}, settingsDeviceId{-1};
    Signal<bool> showFirmwareUpdate;
    // A temporary folder for the recordings listed in the first test.
    TestWavFile::TemporaryFolder drive;
    std::unique_ptr<SimulatedUnitsCore> simulated;
    std::unique_ptr<RightPanel> panel;
};

// The settings page shows whenever a settings id is set, and the waveform only when the
// transmitter is selected and a recording is chosen. The overlay and the transport show in every
// case.
TEST_F (RightPanelTest, ShowsTheSettingsPageOrTheWaveformOverTheOverlay)
{
    ASSERT_TRUE (simulated->listRecordings (drive.getChildFile ("drive"), 2));
    auto& contents = *simulated->getCore().contents;

    struct Case
    {
        int selected, settings, recording;
        bool waveform, settingsPage;
    };

    // In each Case, selected and settings are unit indexes or -1, and recording is an index into
    // the contents or -1. The fourth case picks recording 1 on the transmitter. The fifth keeps
    // that recording with no unit selected, and neither view shows.
    for (const auto& c : {Case{-1, -1, -1, false, false},
                          Case{1, 1, -1, false, true},
                          Case{0, -1, -1, false, false},
                          Case{0, -1, 1, true, false},
                          Case{-1, -1, 1, false, false}})
    {
        selectedDeviceId.set (simulated->idOrNone (c.selected));
        settingsDeviceId.set (simulated->idOrNone (c.settings));
        contents.selectedIndex.set (c.recording);

        EXPECT_EQ (panel->getWaveformView().isVisible(), c.waveform);
        EXPECT_EQ (panel->getSettingsPage().isVisible(), c.settingsPage);
        EXPECT_TRUE (panel->getMessagesOverlay().isVisible());
        EXPECT_TRUE (panel->getTransport().isVisible());
    }

    // The last case clears the settings id, and the page's own deviceId follows it.
    EXPECT_EQ (panel->getSettingsPage().deviceId.get(), -1); // follows the settings id
}

TEST_F (RightPanelTest, KeepsTheTransportEightyPixelsHighAtTheBottomOnTop)
{
    settingsDeviceId.set (simulated->idOf (1));

    // The transport fills the bottom 80 of the 640 pixels, and the page and the overlay share the
    // 560 above it.
    EXPECT_EQ (panel->getTransport().getBounds(), juce::Rectangle<int> (0, 560, 584, 80));
    EXPECT_EQ (panel->getSettingsPage().getBounds(), juce::Rectangle<int> (0, 0, 584, 560));
    EXPECT_EQ (panel->getMessagesOverlay().getBounds(), juce::Rectangle<int> (0, 0, 584, 560));
    // Being the last child makes the transport front-most, so it is drawn over the others.
    EXPECT_EQ (panel->getIndexOfChildComponent (&panel->getTransport()), panel->getNumChildComponents() - 1);
    EXPECT_EQ (panel->getSettingsPage().deviceId.get(), simulated->idOf (1));

    // Below 80 pixels of height the transport takes the whole height from y 0.
    panel->setSize (584, 50);
    EXPECT_EQ (panel->getTransport().getBounds(), juce::Rectangle<int> (0, 0, 584, 50));
}

// Both jump targets read noJumpTarget on a freshly built panel.
TEST_F (RightPanelTest, JumpTargetsStartAtNone)
{
    EXPECT_EQ (panel->nextJumpTarget.get(), noJumpTarget);
    EXPECT_EQ (panel->previousJumpTarget.get(), noJumpTarget);
}
} // namespace
