#include "app/Palette.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "simulated/PeerInput.h"
#include "support/AppearanceGuard.h"
#include "support/CaseName.h"
#include "support/DesktopWindow.h"
#include "support/fakes/SyntheticMouse.h"
#include "support/fixtures/TestWavFile.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedUnitsCore.h"
#include "ui/devices/RecordingListPanel.h"
#include "ui/devices/Recordings.h"
#include "ui/devices/SidebarPanel.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
/** Records the click count of every press on a component or inside it while it lives. */
class MouseDownCounter : public juce::MouseListener
{
public:
    MouseDownCounter (juce::Component& watchedComponent, std::vector<int>& clickCounts)
        : watched (watchedComponent), counts (clickCounts)
    {
        watched.addMouseListener (this, true);
    }

    ~MouseDownCounter() override { watched.removeMouseListener (this); }

    void mouseDown (const juce::MouseEvent& e) override { counts.push_back (e.getNumberOfClicks()); }

private:
    juce::Component& watched;
    std::vector<int>& counts;
};

/** The sidebar on the core of simulated units, 276 x 640, with selection Properties of its own. */
class SidebarPanelTest : public ::testing::Test
{
protected:
    void start (const std::vector<SimulatedUnit::Settings>& units)
    {
        simulated = std::make_unique<SimulatedUnitsCore> (units);
        sidebar = std::make_unique<SidebarPanel> (
            *getCore().session, *getCore().contents, selectedDeviceId, settingsDeviceId, deviceChosen);
        sidebar->setSize (276, 640);
        folderConnection = getCore().contents->folder.changed.connectScoped ([this] (const juce::String& folder)
                                                                             { foldersGiven.push_back (folder); });
    }

    void TearDown() override
    {
        folderConnection.reset();
        sidebar.reset();
        simulated.reset();
    }

    AppCore& getCore() { return simulated->getCore(); }
    int idOf (std::size_t unit) const { return simulated->idOf (unit); }
    DeviceSlot& slotOf (std::size_t unit) { return getCore().session->getDeviceSlot (idOf (unit)); }
    void select (std::size_t unit) { selectedDeviceId.set (idOf (unit)); }

    /** The ids of the listed tiles, top to bottom; -2 for a tile off its row. */
    std::vector<int> listedIds()
    {
        std::vector<int> ids;
        auto& list = sidebar->getDeviceList();

        for (int i = 0; i < list.getNumTiles(); ++i)
        {
            const auto* tile = list.getTile (i);
            ids.push_back (tile->getY() == DeviceListPanel::rowHeight * i ? tile->getSlot().hidId : -2);
        }

        return ids;
    }

    Property<int> selectedDeviceId{-1}, settingsDeviceId{-1};
    Signal<int> deviceChosen;
    std::unique_ptr<SimulatedUnitsCore> simulated;
    std::unique_ptr<SidebarPanel> sidebar;
    std::vector<juce::String> foldersGiven;
    ScopedConnection folderConnection;
};

// --- What the column shows -----------------------------------------------------------------------

struct ColumnCase
{
    const char* name;
    std::vector<SimulatedUnit::Settings> units;
    int selected;     // unit index, -1 none
    const char* hint; // empty: hidden
    bool recordings;
    int others; // -1: the bottom row is hidden
    const char* sentence;

    friend void PrintTo (const ColumnCase& c, std::ostream* out) { *out << c.name; }
};

class SidebarColumn : public SidebarPanelTest, public ::testing::WithParamInterface<ColumnCase>
{
};

TEST_P (SidebarColumn, ShowsHintRecordingsAndOtherUnits)
{
    const auto& c = GetParam();
    start (c.units);

    if (c.selected >= 0)
        select ((std::size_t) c.selected);

    EXPECT_EQ (sidebar->getHint().isVisible(), juce::String (c.hint).isNotEmpty());

    if (sidebar->getHint().isVisible())
    {
        EXPECT_EQ (sidebar->getHint().getText(), juce::translate (c.hint));
    }

    EXPECT_EQ (sidebar->getRecordingList().isVisible(), c.recordings);
    EXPECT_EQ (sidebar->getOtherDevices().isVisible(), c.others >= 0);

    if (c.others >= 0)
    {
        EXPECT_EQ (sidebar->getOtherDevices().getOtherCount(), c.others);
        EXPECT_EQ (sidebar->getOtherDevices().getSentence(), juce::translate (c.sentence));
    }
}

const auto tx = [] (const char* serial) { return SimulatedUnit::transmitter (serial); };
const auto rx = [] (const char* serial) { return SimulatedUnit::receiver (serial); };

INSTANTIATE_TEST_SUITE_P (
    Table,
    SidebarColumn,
    ::testing::Values (ColumnCase{"NothingSelected", {tx ("A1"), rx ("B1")}, -1, "", false, -1, ""},
                       ColumnCase{"LoneReceiverAsksToConnectATransmitter",
                                  {rx ("B1")},
                                  0,
                                  "Please connect a transmitter (TX) to view recordings",
                                  false,
                                  -1,
                                  ""},
                       ColumnCase{"ReceiverBesideATransmitterAsksToSelectIt",
                                  {tx ("A1"), rx ("B1")},
                                  1,
                                  "Please select a transmitter (TX) to view recordings",
                                  false,
                                  1,
                                  "other device connected"},
                       ColumnCase{"TransmitterShowsItsRecordings", {tx ("A1")}, 0, "", true, -1, ""},
                       ColumnCase{
                           "TwoOthers", {tx ("A1"), rx ("B1"), rx ("B2")}, 0, "", true, 2, "other devices connected"}),
    CaseName());

TEST_F (SidebarPanelTest, ListsTransmittersThenReceiversEachByAscendingId)
{
    start ({rx ("B1"), tx ("A1"), rx ("B2"), tx ("A2"), tx ("A3")});
    std::vector<int> transmitters{idOf (1), idOf (3), idOf (4)}, receivers{idOf (0), idOf (2)};
    std::sort (transmitters.begin(), transmitters.end());
    std::sort (receivers.begin(), receivers.end());
    transmitters.insert (transmitters.end(), receivers.begin(), receivers.end());

    EXPECT_EQ (listedIds(), transmitters);
    EXPECT_EQ (sidebar->getDeviceList().getHeight(), 455);
    EXPECT_EQ (sidebar->getDeviceList().getTile (4)->getBounds(), juce::Rectangle<int> (0, 364, 276, 90));
}

TEST_F (SidebarPanelTest, CollapsesToTheSelectedTileAndBackWhenTheBottomRowIsPressed)
{
    start ({tx ("A1"), tx ("A2"), rx ("B1")});
    auto& viewport = sidebar->getViewport();
    EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (0, 0, 276, 640));

    selectedDeviceId.set (getCore().session->getOrderedDeviceIds().at (2)); // the receiver, third in the list
    EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (0, 0, 276, 91));
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 182));
    EXPECT_EQ (sidebar->getHint().getBounds(), juce::Rectangle<int> (25, 91, 226, 80));
    EXPECT_EQ (sidebar->getOtherDevices().getBounds(), juce::Rectangle<int> (0, 560, 276, 80));
    EXPECT_FALSE (viewport.isVerticalScrollBarShown());

    selectedDeviceId.set (getCore().session->getOrderedDeviceIds().at (0));
    EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (sidebar->getRecordingList().getBounds(), juce::Rectangle<int> (0, 91, 276, 469));

    auto& row = sidebar->getOtherDevices();
    row.mouseDown (makeMouseEvent (row, {200.0f, 40.0f}));
    EXPECT_EQ (selectedDeviceId.get(), -1);
    EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (0, 0, 276, 640));
    EXPECT_TRUE (viewport.isVerticalScrollBarShown());
}

TEST_F (SidebarPanelTest, TheBottomRowCentresItsSentenceAfterTheBadge)
{
    start ({tx ("A1"), rx ("B1")});
    select (0);
    const auto& row = sidebar->getOtherDevices();
    const auto sentence = row.getSentenceBounds();

    EXPECT_EQ (sentence.getX(), 72);
    EXPECT_EQ (sentence.getWidth(), 276 - 72);
    EXPECT_NEAR (sentence.getCentreY(), 40, 1);
}

/** Whether the pixel is this colour, give or take the rounding of the blending. */
bool isAbout (juce::Colour pixel, juce::Colour expected)
{
    return std::abs (pixel.getRed() - expected.getRed()) <= 2 &&
           std::abs (pixel.getGreen() - expected.getGreen()) <= 2 &&
           std::abs (pixel.getBlue() - expected.getBlue()) <= 2;
}

TEST_F (SidebarPanelTest, TheBottomRowDrawsALeftPointingChevronAndTheCountBadge)
{
    AppearanceGuard light;
    start ({tx ("A1"), rx ("B1")});
    auto& row = sidebar->getOtherDevices();
    row.setSize (276, 80);
    const auto image = row.createComponentSnapshot (row.getLocalBounds());
    const auto ink = getColour (5), background = getColour (6);

    // The chevron's tip is on the left (x about 29), its open side on the right (x about 41).
    EXPECT_TRUE (isAbout (image.getPixelAt (31, 40), ink));
    EXPECT_TRUE (isAbout (image.getPixelAt (39, 40), background));
    // The badge: a circle of 22 from x 50, the digit in its middle.
    EXPECT_TRUE (isAbout (image.getPixelAt (53, 40), ink));
    EXPECT_TRUE (isAbout (image.getPixelAt (61, 26), background));
    EXPECT_TRUE (isAbout (image.getPixelAt (20, 40), background));
}

// --- Appearances ------------------------------------------------------------------------------------

struct AppearanceCase
{
    const char* name;
    bool builtDark, shownDark;

    friend void PrintTo (const AppearanceCase& c, std::ostream* out) { *out << c.name; }
};

class SidebarAppearance : public SidebarPanelTest, public ::testing::WithParamInterface<AppearanceCase>
{
};

// The scroll bar's thumb, the receiver's hint and the bottom row take the palette of the appearance
// shown, whether the sidebar was built in it or it was switched to afterwards.
TEST_P (SidebarAppearance, ThumbHintAndBottomRowFollowTheAppearance)
{
    const auto& c = GetParam();
    AppearanceGuard appearance (c.builtDark);
    start ({tx ("A1"), tx ("A2"), tx ("A3"), tx ("A4"), tx ("A5"), tx ("A6"), tx ("A7"), rx ("B1")});

    if (c.shownDark != c.builtDark)
    {
        darkAppearance = c.shownDark;
        sidebar->sendLookAndFeelChange();
    }

    // Eight tiles are more than the column holds: the thumb stands at the top of the bar.
    auto& viewport = sidebar->getViewport();
    ASSERT_TRUE (viewport.isVerticalScrollBarShown());
    const auto bar = viewport.getVerticalScrollBar().getBounds();
    auto image = sidebar->createComponentSnapshot (sidebar->getLocalBounds());
    EXPECT_EQ (image.getPixelAt (bar.getCentreX(), bar.getY() + 20), getColour (2));

    select (7); // the receiver
    ASSERT_TRUE (sidebar->getHint().isVisible());
    EXPECT_EQ (sidebar->getHint().findColour (juce::TextEditor::textColourId), getColour (0));

    auto& row = sidebar->getOtherDevices();
    ASSERT_TRUE (row.isVisible());
    image = row.createComponentSnapshot (row.getLocalBounds());
    EXPECT_TRUE (isAbout (image.getPixelAt (31, 40), getColour (5))) << "the chevron";
    EXPECT_TRUE (isAbout (image.getPixelAt (20, 40), getColour (6))) << "the row";
}

INSTANTIATE_TEST_SUITE_P (Table,
                          SidebarAppearance,
                          ::testing::Values (AppearanceCase{"BuiltLight", false, false},
                                             AppearanceCase{"BuiltDark", true, true},
                                             AppearanceCase{"LightSwitchedToDark", false, true},
                                             AppearanceCase{"DarkSwitchedToLight", true, false}),
                          CaseName());

// --- The selected transmitter's drive -------------------------------------------------------------

TEST_F (SidebarPanelTest, SelectingATransmitterAsksForItsDriveAndFollowsThePath)
{
    start ({tx ("A1"), rx ("B1")});
    slotOf (0).massStorageState.set (MassStorageState::Error);

    select (0);
    EXPECT_EQ (slotOf (0).massStorageState.get(), MassStorageState::Mounted);
    const auto path = slotOf (0).drivePath.get();

    slotOf (0).drivePath.set ("/media/drive");
    EXPECT_EQ (foldersGiven, (std::vector<juce::String>{path, "/media/drive"}));

    // Leaving the transmitter leaves its drive requested and stops following it.
    select (1);
    slotOf (0).drivePath.set ("/media/other");
    EXPECT_EQ (slotOf (0).massStorageState.get(), MassStorageState::Mounted);
    EXPECT_EQ (foldersGiven.size(), 2u);
}

TEST_F (SidebarPanelTest, ReselectingATransmitterRescansItsUnchangedFolder)
{
    start ({tx ("A1"), rx ("B1")});
    select (0);
    slotOf (0).drivePath.set ("/media/drive");
    foldersGiven.clear();

    selectedDeviceId.set (-1);
    select (0);

    EXPECT_EQ (foldersGiven, (std::vector<juce::String>{"/media/drive"}));
}

// The listener on the drive path comes off the slot it was put on, also when the unit has left
// and its old id finds only the empty slot; a unit plugged into that slot then moves nothing.
TEST_F (SidebarPanelTest, AUnitInTheSlotOfTheSelectedOneThatLeftIsNotFollowed)
{
    start ({tx ("A1"), rx ("B1"), rx ("B2")});
    auto& slot = slotOf (0);
    const auto listenersBefore = slot.drivePath.changed.getNumCallbacks();
    select (0);
    ASSERT_EQ (slot.drivePath.changed.getNumCallbacks(), listenersBefore + 1);

    // The unit leaves while its drive is awaited; the session's storage timer gives it up.
    const auto leaving = idOf (0);
    simulated->unplug (0);
    getCore().session->resync (leaving);
    ASSERT_EQ (slot.hidId, -1);
    selectedDeviceId.set (-1); // as the main component's rule does with two units left
    EXPECT_EQ (slot.drivePath.changed.getNumCallbacks(), listenersBefore);

    simulated->plugIn (tx ("A2"));
    ASSERT_EQ (&slotOf (3), &slot);
    foldersGiven.clear();
    slot.drivePath.set ("/media/another");

    EXPECT_TRUE (foldersGiven.empty());
}

// --- A user's pointer and keys ------------------------------------------------------------------

/** The sidebar as a window of its own, used through its peer as a user's pointer and keys use it. */
class SidebarInput : public SidebarPanelTest
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display";
    }

    bool showWindow() { return showAsFocusedWindow (*sidebar, {100, 100}); }

    ZelkCorvaneDevice& tileOf (std::size_t unit)
    {
        auto& list = sidebar->getDeviceList();

        for (int i = 0; i < list.getNumTiles(); ++i)
            if (list.getTile (i)->getSlot().hidId == idOf (unit))
                return *list.getTile (i);

        throw std::out_of_range ("no tile for the unit");
    }

    /** A point on the screen, given in a tile's own coordinates. */
    static juce::Point<int> onTile (const juce::Component& tile, int x, int y)
    {
        return tile.getScreenPosition() + juce::Point<int> (x, y);
    }

    /** The names the unit's log holds (the simulator's own first), without their padding, joined by "|". */
    juce::String namesWritten (std::size_t unit) const
    {
        juce::StringArray names;

        for (const auto& write : SimulatedParameters (*simulated->units[unit]).getWrites (Vel2::Param::name))
            names.add (juce::String::fromUTF8 ((const char*) write.value.data(),
                                               (int) strnlen ((const char*) write.value.data(), write.value.size())));

        return names.joinIntoString ("|");
    }

    PeerInput input;
};

// Units that come and go while a name is typed rebuild the list: the edit goes on in the same
// editor, with its focus, and only Return writes the whole name.
TEST_F (SidebarInput, ANameBeingTypedGoesOnWhileUnitsComeAndGo)
{
    start ({tx ("A1"), rx ("B1"), rx ("B2")});
    ASSERT_TRUE (showWindow());
    const auto before = std::vector<juce::String>{namesWritten (0), namesWritten (1)};
    auto& label = tileOf (0).getNameLabel();
    input.click (label.getScreenBounds().getCentre(), 2);
    ASSERT_TRUE (label.isBeingEdited());
    ASSERT_TRUE (input.typeText ("Main st"));

    auto* editor = label.getCurrentTextEditor();

    simulated->plugIn (tx ("A2"));
    simulated->unplug (2);
    ASSERT_EQ (sidebar->getDeviceList().getNumTiles(), 3);
    ASSERT_TRUE (tileOf (0).getNameLabel().isBeingEdited());
    EXPECT_EQ (tileOf (0).getNameLabel().getCurrentTextEditor(), editor);
    EXPECT_TRUE (editor->hasKeyboardFocus (false));
    EXPECT_EQ (namesWritten (0), before[0]); // nothing yet

    ASSERT_TRUE (input.typeText ("age"));
    ASSERT_TRUE (input.pressKey ("Return"));
    ASSERT_TRUE (MessagePump::runUntil ([&] { return !tileOf (0).getNameLabel().isBeingEdited(); }, 2000));

    EXPECT_EQ (namesWritten (0), before[0] + "|Main stage");
    EXPECT_EQ (slotOf (0).name.get(), "Main stage");
    EXPECT_EQ (tileOf (0).getNameLabel().getText(), "Main stage");
    EXPECT_EQ (namesWritten (1), before[1]);
}

// The first press of a double click on a transmitter's tile selects it, and the list collapses to
// that tile: the recordings slide under the pointer before the second press, which picks none.
TEST_F (SidebarInput, TheSecondPressOfADoubleClickOnATilePicksNoRecording)
{
    start ({tx ("A1"), tx ("A2")});
    const auto second = getCore().session->getOrderedDeviceIds().at (1);
    auto& slot = getCore().session->getDeviceSlot (second);
    // Its drive is known; the session's own storage request stays out of the way.
    getCore().session->detachDevice (second);
    TestWavFile::TemporaryFolder drives;
    ASSERT_TRUE (SimulatedUnitsCore::writeRecordings (drives.getChildFile ("drive"), 2));
    slot.drivePath.set (drives.getChildFile ("drive").getFullPathName());
    ASSERT_TRUE (showWindow());
    auto& rows = sidebar->getRecordingList().getRecordings();
    auto& contents = *getCore().contents;
    std::vector<int> clickCounts;
    const MouseDownCounter counter (*sidebar, clickCounts);

    // The tile's background under its battery, where the second recording lies after the collapse.
    const auto point = onTile (*sidebar->getDeviceList().getTile (1), 200, 80);
    input.click (point,
                 2,
                 PeerInput::Button::left,
                 {},
                 [&] { MessagePump::runUntil ([&] { return rows.getNumItems() == 2; }, 300); });

    ASSERT_EQ (clickCounts, (std::vector<int>{1, 2})); // one double click, the rows there before its second press
    EXPECT_EQ (selectedDeviceId.get(), second);
    EXPECT_EQ (contents.selectedIndex.get(), -1);

    input.click (point); // a press of its own picks the row there
    EXPECT_EQ (contents.selectedIndex.get(), 1);
}

// The first press of a double click low on the last of seven tiles selects its unit, and the list
// collapses to that tile: the other-devices row slides under the pointer before the second press,
// which leaves the choice alone.
TEST_F (SidebarInput, TheSecondPressOfADoubleClickOnTheLastTileKeepsItsUnitSelected)
{
    start ({tx ("A1"), tx ("A2"), tx ("A3"), rx ("B1"), rx ("B2"), rx ("B3"), rx ("B4")});
    ASSERT_TRUE (showWindow());
    auto& list = sidebar->getDeviceList();
    ASSERT_EQ (list.getNumTiles(), 7);
    const auto last = list.getTile (6)->getSlot().hidId;
    const auto point = onTile (*list.getTile (6), 200, 80);
    ASSERT_TRUE (PeerInput::reaches (*list.getTile (6), point));
    std::vector<int> clickCounts;
    const MouseDownCounter counter (*sidebar, clickCounts);

    input.click (point, 2);

    ASSERT_EQ (clickCounts, (std::vector<int>{1, 2})); // one double click
    EXPECT_EQ (selectedDeviceId.get(), last);
    ASSERT_TRUE (PeerInput::reaches (sidebar->getOtherDevices(), point));

    input.click (point); // a press of its own clears the choice
    EXPECT_EQ (selectedDeviceId.get(), -1);
}

// The other way round: the first press on the other-devices row lists every unit again, and the
// second lands on a tile, which it does not select.
TEST_F (SidebarInput, TheSecondPressOfADoubleClickOnTheOtherDevicesRowSelectsNoTile)
{
    start ({tx ("A1"), tx ("A2"), tx ("A3"), rx ("B1"), rx ("B2"), rx ("B3"), rx ("B4")});
    ASSERT_TRUE (showWindow());
    auto& list = sidebar->getDeviceList();
    select (0);
    const auto point = sidebar->getOtherDevices().getScreenBounds().getCentre();
    ASSERT_TRUE (PeerInput::reaches (sidebar->getOtherDevices(), point));
    std::vector<int> clickCounts;
    const MouseDownCounter counter (*sidebar, clickCounts);

    input.click (point, 2);

    ASSERT_EQ (clickCounts, (std::vector<int>{1, 2})); // one double click
    EXPECT_EQ (selectedDeviceId.get(), -1);
    ASSERT_TRUE (PeerInput::reaches (*list.getTile (6), point));

    input.click (point); // a press of its own selects the unit there
    EXPECT_EQ (selectedDeviceId.get(), list.getTile (6)->getSlot().hidId);
}

TEST_F (SidebarPanelTest, NothingReachesTheSidebarAfterItIsGone)
{
    start ({tx ("A1"), rx ("B1")});
    select (0);
    auto& slot = slotOf (0);
    auto& session = *getCore().session;
    const auto count = [&]
    {
        return std::vector<int>{slot.drivePath.changed.getNumCallbacks(),
                                slot.name.changed.getNumCallbacks(),
                                slot.battery.changed.getNumCallbacks(),
                                session.devicesChanged.getNumCallbacks(),
                                selectedDeviceId.changed.getNumCallbacks(),
                                selectedDeviceId.changing.getNumCallbacks(),
                                getCore().contents->itemsChanged.getNumCallbacks()};
    };
    const auto withSidebar = count();

    sidebar.reset();

    // On the session: the sidebar, its list and its bottom row. On the selection: the sidebar and
    // the two tiles. On the slot: the sidebar's drive path, the tile's name and battery.
    EXPECT_EQ (count(),
               (std::vector<int>{withSidebar[0] - 1,
                                 withSidebar[1] - 1,
                                 withSidebar[2] - 1,
                                 withSidebar[3] - 3,
                                 withSidebar[4] - 3,
                                 withSidebar[5] - 1,
                                 withSidebar[6] - 1}));
    simulated->unplug (0);
}
} // namespace
