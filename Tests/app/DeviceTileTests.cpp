#include "app/Fonts.h"
#include "device/Vel2Tx.h"
#include "simulated/PeerInput.h"
#include "support/AppearanceGuard.h"
#include "support/CaseName.h"
#include "support/DesktopWindow.h"
#include "support/FailedAssertionHook.h"
#include "support/MessagePump.h"
#include "support/fakes/SyntheticMouse.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedUnitsCore.h"
#include "ui/devices/ZelkCorvaneDevice.h"

#include <gtest/gtest.h>

namespace
{
/** Puts the framework's mouse-button state back when the test ends. */
struct MouseButtonsGuard
{
    ~MouseButtonsGuard() { juce::ModifierKeys::currentModifiers = {}; }

    static void hold (bool down)
    {
        juce::ModifierKeys::currentModifiers =
            down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    }
};

/** Tiles of a simulated transmitter (unit 0) and receiver (unit 1), sized as the list sizes them. */
class DeviceTileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        simulated = std::make_unique<SimulatedUnitsCore> (
            std::vector<SimulatedUnit::Settings>{SimulatedUnit::transmitter(), SimulatedUnit::receiver()});
        transmitterTile = makeTile (0);
        receiverTile = makeTile (1);
    }

    void TearDown() override
    {
        transmitterTile.reset();
        receiverTile.reset();
        simulated.reset();
    }

    std::unique_ptr<ZelkCorvaneDevice> makeTile (std::size_t unit)
    {
        auto tile =
            std::make_unique<ZelkCorvaneDevice> (slotOf (unit), selectedDeviceId, settingsDeviceId, deviceChosen);
        tile->setSize (276, 90);
        tile->setVisible (true);
        return tile;
    }

    DeviceSlot& slotOf (std::size_t unit) { return simulated->getCore().session->getDeviceSlot (idOf (unit)); }
    int idOf (std::size_t unit) const { return simulated->idOf (unit); }

    /** The values of the pulse parameter that the simulated transmitter received, in order. */
    std::vector<int> pulseWrites() const
    {
        std::vector<int> values;

        for (const auto& write : SimulatedParameters (*simulated->units[0]).getWrites (Vel2Tx::Param::pulse))
            values.push_back (write.value.at (0));

        return values;
    }

    /** The name the unit last received, without its padding. */
    juce::String lastNameWritten() const
    {
        const auto writes = SimulatedParameters (*simulated->units[0]).getWrites (Vel2::Param::name);

        if (writes.empty())
            return "(none)";

        const auto& bytes = writes.back().value;
        return juce::String::fromUTF8 ((const char*) bytes.data(),
                                       (int) strnlen ((const char*) bytes.data(), bytes.size()));
    }

    void pressPicture (ZelkCorvaneDevice& tile)
    {
        MouseButtonsGuard::hold (true);
        tile.mouseDown (makeMouseEvent (tile.getPictureButton(), {20.0f, 20.0f}));
    }

    void releasePicture (ZelkCorvaneDevice& tile)
    {
        MouseButtonsGuard::hold (false);
        tile.mouseUp (makeMouseEvent (tile.getPictureButton(), {20.0f, 20.0f}, {}));
    }

    Property<int> selectedDeviceId{-1}, settingsDeviceId{-1};
    Signal<int> deviceChosen;
    MouseButtonsGuard mouseButtons;
    std::unique_ptr<SimulatedUnitsCore> simulated;
    std::unique_ptr<ZelkCorvaneDevice> transmitterTile, receiverTile;
};

TEST_F (DeviceTileTest, LaysOutTheStandardTile)
{
    selectedDeviceId.set (idOf (0)); // shows the gear
    auto& tile = *transmitterTile;

    EXPECT_EQ (tile.getPictureButton().getBounds(), juce::Rectangle<int> (15, 15, 55, 60));
    EXPECT_EQ (tile.getNameLabel().getBounds(), juce::Rectangle<int> (70, 20, 191, 16));
    EXPECT_EQ (tile.getVersionLabel().getBounds(), juce::Rectangle<int> (70, 36, 191, 16));
    EXPECT_EQ (tile.getBattery().getBounds(), juce::Rectangle<int> (75, 55, 20, 12));
    EXPECT_EQ (tile.getSettingsButton().getBounds(), juce::Rectangle<int> (96, 50, 24, 22));
    EXPECT_EQ (tile.getSelectButton().getBounds(), juce::Rectangle<int> (241, 35, 15, 20));

    // The badge follows the name's text at a gap of 10 pixels.
    const auto textWidth =
        (int) std::ceil (makeFont (FontStyle::bold, 14.0f).getStringWidthFloat (tile.getNameLabel().getText()));
    EXPECT_EQ (tile.getBadgeBox(), juce::Rectangle<int> (70 + textWidth + 10, 20, 30, 16));
}

TEST_F (DeviceTileTest, ShowsTheNameAndTheFirmwareVersion)
{
    EXPECT_EQ (transmitterTile->getVersionLabel().getText(), juce::translate ("Firmware") + " v1.6.8");
    EXPECT_EQ (transmitterTile->getNameLabel().getText(), slotOf (0).name.get());
}

TEST_F (DeviceTileTest, ANameFromTheUnitMovesTheBadge)
{
    slotOf (0).name.set ("A");
    const auto shortBadge = transmitterTile->getBadgeBox().getX();
    slotOf (0).name.set ("A much longer name");

    EXPECT_EQ (transmitterTile->getNameLabel().getText(), "A much longer name");
    EXPECT_GT (transmitterTile->getBadgeBox().getX(), shortBadge + 50);
}

// --- The identify pulse ---------------------------------------------------------------------------

TEST_F (DeviceTileTest, AShortClickFlashesUntilTheTimerEndsIt)
{
    auto& tile = *transmitterTile;

    pressPicture (tile);
    EXPECT_TRUE (slotOf (0).pulse.get());
    EXPECT_TRUE (tile.isTimerRunning());
    EXPECT_EQ (tile.getTimerInterval(), ZelkCorvaneDevice::pulseMs);
    EXPECT_EQ (selectedDeviceId.get(), idOf (0));

    releasePicture (tile); // within the 1100 ms: the flash goes on
    EXPECT_TRUE (slotOf (0).pulse.get());

    tile.timerCallback();
    EXPECT_FALSE (slotOf (0).pulse.get());
    EXPECT_FALSE (tile.isTimerRunning());
    EXPECT_EQ (pulseWrites(), (std::vector<int>{1, 0}));
}

// The release's event says that no time passed since the press (X11 stamps events on its own
// clock); the timer has fired, so the release ends the flash all the same.
TEST_F (DeviceTileTest, AHoldFlashesUntilTheRelease)
{
    auto& tile = *transmitterTile;

    pressPicture (tile);
    tile.timerCallback(); // 1100 ms later, the button still down
    EXPECT_TRUE (slotOf (0).pulse.get());
    EXPECT_FALSE (tile.isTimerRunning());

    releasePicture (tile);
    EXPECT_FALSE (slotOf (0).pulse.get());
    EXPECT_EQ (pulseWrites(), (std::vector<int>{1, 0}));
}

TEST_F (DeviceTileTest, ASecondPressRestartsTheTimerAndKeepsTheFlash)
{
    auto& tile = *transmitterTile;
    pressPicture (tile);
    releasePicture (tile);

    pressPicture (tile);
    releasePicture (tile);

    EXPECT_TRUE (slotOf (0).pulse.get());
    EXPECT_TRUE (tile.isTimerRunning());
    EXPECT_EQ (pulseWrites(), (std::vector<int>{1}));
}

TEST_F (DeviceTileTest, ATileThatGoesDuringAHoldEndsTheFlash)
{
    pressPicture (*transmitterTile);
    transmitterTile.reset();

    EXPECT_FALSE (slotOf (0).pulse.get());
    EXPECT_EQ (pulseWrites(), (std::vector<int>{1, 0}));
}

TEST_F (DeviceTileTest, AReceiversPictureAndTheTileBackgroundOnlySelect)
{
    pressPicture (*receiverTile);
    releasePicture (*receiverTile);
    EXPECT_EQ (selectedDeviceId.get(), idOf (1));
    EXPECT_FALSE (receiverTile->isTimerRunning());

    transmitterTile->mouseDown (makeMouseEvent (*transmitterTile, {150.0f, 80.0f}));
    EXPECT_EQ (selectedDeviceId.get(), idOf (0));
    EXPECT_FALSE (slotOf (0).pulse.get());
    EXPECT_TRUE (pulseWrites().empty());
}

// The user's choice is told apart from the selection, which does not change again for the unit
// that is selected already.
TEST_F (DeviceTileTest, APressTellsTheChoiceAlsoOnTheSelectedUnitWithoutSelectingItAgain)
{
    selectedDeviceId.set (idOf (0));
    std::vector<int> chosen, selected;
    const auto choices = deviceChosen.connectScoped ([&] (int id) { chosen.push_back (id); });
    const auto selections = selectedDeviceId.changed.connectScoped ([&] (int id) { selected.push_back (id); });

    transmitterTile->mouseDown (makeMouseEvent (*transmitterTile, {150.0f, 80.0f}));
    receiverTile->buttonClicked (&receiverTile->getSelectButton());

    EXPECT_EQ (chosen, (std::vector<int>{idOf (0), idOf (1)}));
    EXPECT_EQ (selected, (std::vector<int>{idOf (1)}));
}

// Presses on the version and the battery reach the tile; the name takes its own (for editing).
TEST_F (DeviceTileTest, OnlyTheNameAndTheButtonsKeepPressesFromTheTile)
{
    auto& tile = *transmitterTile;
    const auto centreOf = [] (juce::Component& c) { return c.getBounds().getCentre(); };

    EXPECT_EQ (tile.getComponentAt (centreOf (tile.getVersionLabel())), &tile);
    EXPECT_EQ (tile.getComponentAt (centreOf (tile.getBattery())), &tile);
    EXPECT_EQ (tile.getComponentAt (centreOf (tile.getNameLabel())), &tile.getNameLabel());
    EXPECT_EQ (tile.getComponentAt (centreOf (tile.getSelectButton())), &tile.getSelectButton());
}

// --- Buttons ----------------------------------------------------------------------------------------

struct ButtonsCase
{
    const char* name;
    int selectedUnit; // -1 none
    bool transmitterGear, transmitterChevron, receiverGear, receiverChevron;

    friend void PrintTo (const ButtonsCase& c, std::ostream* out) { *out << c.name; }
};

class TileButtons : public DeviceTileTest, public ::testing::WithParamInterface<ButtonsCase>
{
};

TEST_P (TileButtons, GearOnlyOnTheSelectedTransmitterChevronOnEveryOtherTile)
{
    const auto& c = GetParam();
    selectedDeviceId.set (c.selectedUnit < 0 ? -1 : idOf ((std::size_t) c.selectedUnit));

    EXPECT_EQ (transmitterTile->getSettingsButton().isVisible(), c.transmitterGear);
    EXPECT_EQ (transmitterTile->getSelectButton().isVisible(), c.transmitterChevron);
    EXPECT_EQ (receiverTile->getSettingsButton().isVisible(), c.receiverGear);
    EXPECT_EQ (receiverTile->getSelectButton().isVisible(), c.receiverChevron);
}

INSTANTIATE_TEST_SUITE_P (Table,
                          TileButtons,
                          ::testing::Values (ButtonsCase{"NoneSelected", -1, false, true, false, true},
                                             ButtonsCase{"TransmitterSelected", 0, true, false, false, true},
                                             ButtonsCase{"ReceiverSelected", 1, false, true, false, false}),
                          CaseName());

TEST_F (DeviceTileTest, TheGearOpensTheSettingsAndTheChevronSelects)
{
    receiverTile->buttonClicked (&receiverTile->getSelectButton());
    EXPECT_EQ (selectedDeviceId.get(), idOf (1));

    selectedDeviceId.set (idOf (0));
    transmitterTile->buttonClicked (&transmitterTile->getSettingsButton());
    EXPECT_EQ (settingsDeviceId.get(), idOf (0));
    EXPECT_EQ (selectedDeviceId.get(), idOf (0));
}

// The shared empty slot stands for a unit that has gone: no picture, and no selection.
TEST_F (DeviceTileTest, ControlsOfAUnitThatHasGoneWriteNothing)
{
    auto tile = std::make_unique<ZelkCorvaneDevice> (
        simulated->getCore().session->getDeviceSlot (-1), selectedDeviceId, settingsDeviceId, deviceChosen);
    tile->setSize (276, 90);

    tile->buttonClicked (&tile->getSelectButton());
    tile->mouseDown (makeMouseEvent (*tile, {150.0f, 80.0f}));

    EXPECT_EQ (selectedDeviceId.get(), -1);
    EXPECT_FALSE (tile->getPictureButton().isShowing());
}

// --- The name ----------------------------------------------------------------------------------------

class TileNameEditing : public DeviceTileTest
{
protected:
    juce::TextEditor& openEditor()
    {
        auto& label = transmitterTile->getNameLabel();
        // The tile is not on screen, so its editor cannot take the focus, which the framework warns
        // about; the editing needs none, and a window on screen would lose the focus to other tests'.
        const FailedAssertionHook::Allowance focusOffScreen ("juce_Component.cpp:2990");
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    void type (juce::TextEditor& editor, const juce::String& text)
    {
        editor.selectAll();
        editor.insertTextAtCaret (text);
    }

    /** Presses a key in the editor; its Return and Escape reach the label as posted messages. */
    static void press (juce::TextEditor& editor, int key)
    {
        editor.keyPressed (juce::KeyPress (key));
        MessagePump::dispatchPending();
    }

    std::size_t countNameWrites() const
    {
        return SimulatedParameters (*simulated->units[0]).getWrites (Vel2::Param::name).size();
    }

    /** The slot keeps the name (the tile shows the product name for an empty one), and the unit
        received `written` as its one new name write, or nothing when it is null. */
    void expectName (const char* kept, const char* written, std::size_t writesBefore)
    {
        EXPECT_EQ (slotOf (0).name.get(), kept);
        EXPECT_EQ (transmitterTile->getNameLabel().getText(), *kept != 0 ? kept : "Veltra II");

        if (written == nullptr)
        {
            EXPECT_EQ (countNameWrites(), writesBefore);
        }
        else
        {
            EXPECT_EQ (countNameWrites(), writesBefore + 1);
            EXPECT_EQ (lastNameWritten(), written);
        }
    }
};

enum class Ending
{
    returnKey,
    escapeKey
};

struct NameCase
{
    const char* name;
    const char* before; // the unit's name when the editor opens
    const char* typed;
    Ending ending;
    const char* kept;    // by the slot; the tile shows the product name for an empty one
    const char* written; // what the unit receives; null: nothing

    friend void PrintTo (const NameCase& c, std::ostream* out) { *out << c.name; }
};

class TileNames : public TileNameEditing, public ::testing::WithParamInterface<NameCase>
{
};

// The editor takes only what the unit keeps, so the name on the screen is the name on the unit; an
// edit that ends with what the tile showed (Escape, or the product name of an unnamed unit) writes
// nothing.
TEST_P (TileNames, EndAsTheUnitKeepsThem)
{
    const auto& c = GetParam();
    slotOf (0).name.set (c.before);
    const auto writesBefore = countNameWrites();
    auto& editor = openEditor();

    if (c.ending == Ending::returnKey)
    {
        type (editor, juce::String::fromUTF8 (c.typed));
        press (editor, juce::KeyPress::returnKey);
    }
    else
    {
        // Without a change message: the label, which has no keyboard focus here, would take that as a commit.
        editor.setText (c.typed, false);
        press (editor, juce::KeyPress::escapeKey);
    }

    expectName (c.kept, c.written, writesBefore);
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    TileNames,
    ::testing::Values (
        NameCase{"Plain", "Podium", "Stage left", Ending::returnKey, "Stage left", "Stage left"},
        NameCase{"TwentyOneCharacters",
                 "Podium",
                 "ABCDEFGHIJKLMNOPQRSTU",
                 Ending::returnKey,
                 "ABCDEFGHIJKLMNOPQRSTU",
                 "ABCDEFGHIJKLMNOPQRSTU"},
        NameCase{"TheTwentySecondIsRefused",
                 "Podium",
                 "ABCDEFGHIJKLMNOPQRSTUV",
                 Ending::returnKey,
                 "ABCDEFGHIJKLMNOPQRSTU",
                 "ABCDEFGHIJKLMNOPQRSTU"},
        NameCase{"NonAsciiIsRefused",
                 "Podium",
                 "B\xc3\xbchne \xe2\x82\xac"
                 "1",
                 Ending::returnKey,
                 "Bhne 1",
                 "Bhne 1"},
        NameCase{"EmptiedBecomesTheProductName", "Podium", "", Ending::returnKey, "Veltra II", "Veltra II"},
        NameCase{"EscapeKeepsTheOldName", "Podium", "Something else", Ending::escapeKey, "Podium", nullptr},
        NameCase{"UnnamedEscapeWritesNothing", "", "Something else", Ending::escapeKey, "", nullptr},
        NameCase{"UnnamedUntouchedWritesNothing", "", "Veltra II", Ending::returnKey, "", nullptr},
        NameCase{"UnnamedEmptiedBecomesTheProductName", "", "", Ending::returnKey, "Veltra II", "Veltra II"},
        NameCase{"UnnamedNamed", "", "Stage left", Ending::returnKey, "Stage left", "Stage left"}),
    CaseName());

struct ClickAwayCase : NamedCase
{
    const char* before;
    const char* key; // pressed in the open editor; empty: none
    const char* kept;
    const char* written; // null: nothing
};

class TileNameClickedAway : public TileNameEditing, public ::testing::WithParamInterface<ClickAwayCase>
{
};

// In a window of its own, through its peer: the editor opens with a double click, and a press
// beside the tile ends the edit as Return would.
TEST_P (TileNameClickedAway, CommitsAsReturnWould)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    const auto& c = GetParam();
    slotOf (0).name.set (c.before);
    const auto writesBefore = countNameWrites();
    juce::Component window;
    window.setSize (400, 200);
    window.addAndMakeVisible (*transmitterTile);
    ASSERT_TRUE (showAsFocusedWindow (window, {100, 100}));
    auto& label = transmitterTile->getNameLabel();
    PeerInput input;

    input.click (label.getScreenBounds().getCentre(), 2);
    ASSERT_TRUE (label.isBeingEdited());

    if (*c.key != 0)
    {
        ASSERT_TRUE (input.pressKey (c.key));
    }

    input.click (window.getScreenPosition() + juce::Point<int> (350, 150));
    MessagePump::dispatchPending();

    EXPECT_FALSE (label.isBeingEdited());
    expectName (c.kept, c.written, writesBefore);
    window.removeChildComponent (transmitterTile.get());
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    TileNameClickedAway,
    ::testing::Values (ClickAwayCase{{"EmptiedBecomesTheProductName"}, "Podium", "BackSpace", "Veltra II", "Veltra II"},
                       ClickAwayCase{{"UnnamedUntouchedStaysUnnamed"}, "", "", "", nullptr}),
    CaseName());

// --- Battery and colours ---------------------------------------------------------------------------

struct BatteryCase
{
    int level;
    float fillWidth; // in the tile's 20 x 12 indicator

    friend void PrintTo (const BatteryCase& c, std::ostream* out) { *out << "level " << c.level; }
};

class BatteryFill : public ::testing::TestWithParam<BatteryCase>
{
};

TEST_P (BatteryFill, CoversTheLevelsShareOfTheInside)
{
    const auto area = ZelkCorvaneDevice::BatteryIndicator::getFillArea (GetParam().level, 20, 12);

    EXPECT_FLOAT_EQ (area.getWidth(), GetParam().fillWidth);

    if (GetParam().level != 0)
    {
        EXPECT_EQ (area, juce::Rectangle<float> (2.0f, 2.0f, GetParam().fillWidth, 8.0f));
    }
}

// The green is drawn over the whole fill area and no further: a full battery shows 14 green
// pixels from x 2, half a battery 7.
TEST_P (BatteryFill, DrawsItsGreenOverTheWholeFillArea)
{
    const juce::Colour green (0xff65c979);
    Property<juce::uint8> level{(juce::uint8) GetParam().level};
    ZelkCorvaneDevice::BatteryIndicator battery (level);
    battery.setSize (20, 12);
    const auto drawn = battery.createComponentSnapshot (battery.getLocalBounds());
    const auto end = 2 + (int) GetParam().fillWidth;

    for (int y = 2; y < 10; ++y)
    {
        for (int x = 2; x < end; ++x)
            ASSERT_EQ (drawn.getPixelAt (x, y), green) << "at " << x << ", " << y;

        ASSERT_NE (drawn.getPixelAt (end, y), green) << "at " << end << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P (Table,
                          BatteryFill,
                          ::testing::Values (BatteryCase{0, 0.0f},
                                             BatteryCase{50, 7.0f},
                                             BatteryCase{100, 14.0f},
                                             BatteryCase{101, 14.0f},
                                             BatteryCase{255, 14.0f}),
                          [] (const auto& info) { return "Level" + std::to_string (info.param.level); });

TEST_F (DeviceTileTest, TheBatteryDrawsItsLevelInGreen)
{
    const juce::Colour green (0xff65c979);
    Property<juce::uint8> level{50};
    ZelkCorvaneDevice::BatteryIndicator battery (level);
    battery.setSize (20, 12);

    const auto half = battery.createComponentSnapshot (battery.getLocalBounds());
    EXPECT_EQ (half.getPixelAt (5, 6), green);
    EXPECT_NE (half.getPixelAt (13, 6), green);

    level.set (0);
    EXPECT_NE (battery.createComponentSnapshot (battery.getLocalBounds()).getPixelAt (5, 6), green);
}

TEST_F (DeviceTileTest, ABatteryAboveAHundredDrawsAsAFullOne)
{
    Property<juce::uint8> level{100};
    ZelkCorvaneDevice::BatteryIndicator battery (level);
    battery.setSize (20, 12);
    const auto full = battery.createComponentSnapshot (battery.getLocalBounds());

    for (const juce::uint8 above : {101, 180, 255})
    {
        level.set (above);
        const auto drawn = battery.createComponentSnapshot (battery.getLocalBounds());

        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ (drawn.getPixelAt (x, y), full.getPixelAt (x, y)) << (int) above << " at " << x << ", " << y;
    }
}

/** Whether the area holds a nearly opaque pixel of about this colour (the ink is anti-aliased). */
bool hasInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ink)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getAlpha() > 0xf0 && std::abs (pixel.getBrightness() - ink.getBrightness()) < 0.05f)
                return true;
        }

    return false;
}

TEST_F (DeviceTileTest, ChevronAndBadgeTurnFromWhiteToBlackWithTheAppearance)
{
    AppearanceGuard dark (true);
    auto tile = makeTile (0);
    const auto chevronArea = tile->getSelectButton().getBounds();
    const auto badgeArea = tile->getBadgeBox();

    auto image = tile->createComponentSnapshot (tile->getLocalBounds());
    EXPECT_TRUE (hasInk (image, chevronArea, juce::Colours::white));
    EXPECT_TRUE (hasInk (image, badgeArea, juce::Colours::white));

    darkAppearance = false;
    tile->sendLookAndFeelChange();
    image = tile->createComponentSnapshot (tile->getLocalBounds());
    EXPECT_TRUE (hasInk (image, chevronArea, juce::Colours::black));
    EXPECT_TRUE (hasInk (image, badgeArea, juce::Colours::black));
    EXPECT_FALSE (hasInk (image, chevronArea, juce::Colours::white));
}
} // namespace
