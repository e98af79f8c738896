/*
 * Checks the program's look-and-feel: where it puts and how it paints the title bar and its
 * buttons, the framework colours it sets for each appearance, and how text buttons, pop-up menu
 * items, alert windows, call-out bubbles and combo boxes are drawn or built. Most tests install it
 * as the default through DefaultLookAndFeel and then draw into an image or snapshot a component,
 * probing pixels against fixed ARGB values or palette entries from getColour. Where blending
 * rounds, nearlyEqual allows one step per channel. The parametrised suites name each case through
 * CaseName, and the last test checks that dropping the look-and-feel leaves no window drawing with
 * it.
 */
#include "app/Palette.h"
#include "app/Translation.h"
#include "app/ZelkCorvaneLookAndFeel.h"
#include "support/AppearanceGuard.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
/** The program's look-and-feel as the default of every window, for one test. */
struct DefaultLookAndFeel
{
    // Made the default for the test's lifetime, so windows created inside the test draw with it
    // without setting it on each.
    DefaultLookAndFeel() { lookAndFeel.makeDefault(); }
    // Runs before the members are destroyed, so the default is handed back while the look-and-feel
    // still exists.
    ~DefaultLookAndFeel() { lookAndFeel.stopBeingDefault(); }

    // Declared before lookAndFeel, so it is built first and destroyed last.
    AppearanceGuard appearance;
    ZelkCorvaneLookAndFeel lookAndFeel;
};

/** An image of the size given, filled with a colour, to draw on and probe. */
juce::Image canvas (int width, int height, juce::Colour fill)
{
    // true clears the pixels first; fillAll then paints the whole image in the fill colour.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics (image).fillAll (fill);
    return image;
}

juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    // Packed as 0xAARRGGBB, so it compares exactly with hex constants.
    return image.getPixelAt (x, y).getARGB();
}

/** Whether two colours differ by at most one step in every channel (blending rounds either way). */
::testing::AssertionResult nearlyEqual (juce::Colour actual, juce::Colour expected)
{
    // Each channel may differ by one: 0x53 against 0x54 passes, 0x52 against 0x54 fails.
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= 1; };
    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed()) &&
        near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();
    // The failure message shows both colours with their alpha.
    return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not "
                                         << expected.toDisplayString (true);
}

/** The title-bar glyph over the title bar's grey while the button is disabled or hovered. */
const juce::Colour dimGlyph = juce::Colour (0xff545454u).overlaidWith (juce::Colour (0x66c4c4c4u));

//==============================================================================
struct TitleBarCase
{
    const char* name;
    int titleBarX, titleBarWidth, titleBarHeight;
    bool onLeft;
    // The bounds the close and minimise buttons are expected to get.
    juce::Rectangle<int> close, minimise;
};

class TitleBarButtons : public ::testing::TestWithParam<TitleBarCase>
{
};
} // namespace

TEST_P (TitleBarButtons, SitWhereTheTitleBarsHeightPutsThem)
{
    const auto& c = GetParam();
    ZelkCorvaneLookAndFeel lookAndFeel;
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::TextButton close, minimise;

    // No maximise button is passed; the title bar starts at y 1 in every case.
    lookAndFeel.positionDocumentWindowButtons (
        window, c.titleBarX, 1, c.titleBarWidth, c.titleBarHeight, &minimise, nullptr, &close, c.onLeft);

    EXPECT_EQ (close.getBounds(), c.close);
    EXPECT_EQ (minimise.getBounds(), c.minimise);
}

// A 26-high bar gives 19-pixel buttons at y 3, a 21-high bar 15-pixel ones at y 2. Main window:
// bar right edge 1 + 860 = 861, close at 861 - 24 = 837, minimise 23 further left at 814. Dialog:
// right edge 400, close at 380, minimise at 362. On the left: close first at 5, minimise after it
// at 28.
INSTANTIATE_TEST_SUITE_P (
    Heights,
    TitleBarButtons,
    ::testing::Values (TitleBarCase{"main_window_26", 1, 860, 26, false, {837, 3, 19, 19}, {814, 3, 19, 19}},
                       TitleBarCase{"dialog_21", 0, 400, 21, false, {380, 2, 15, 15}, {362, 2, 15, 15}},
                       TitleBarCase{"on_the_left", 1, 860, 26, true, {5, 3, 19, 19}, {28, 3, 19, 19}}),
    CaseName());

namespace
{
/** A window like the main one, off the desktop: own title bar, minimise and close, 860 x 640 inside. */
class TitleBar : public ::testing::Test
{
protected:
    TitleBar()
    {
        // The window's own title bar, so the look-and-feel paints it and makes its buttons.
        window.setUsingNativeTitleBar (false);
        // 668 = 640 inside + 26 of the bar + 2; 862 = 860 inside + 2.
        window.setSize (862, 668);
    }

    DefaultLookAndFeel installed;
    // Transparent background, only minimise and close asked for, and false keeps it off the
    // desktop.
    juce::DocumentWindow window{"Title bar under test",
                                juce::Colour (0x00000000u),
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                                false};
};
} // namespace

TEST_F (TitleBar, MainWindowHasOnlyCloseAndMinimiseAtTheirPlaces)
{

    const auto bar = window.getTitleBarArea();
    // Asserted, because the positions below are measured from this bar.
    ASSERT_EQ (bar.getHeight(), 26);
    ASSERT_NE (window.getCloseButton(), nullptr);
    ASSERT_NE (window.getMinimiseButton(), nullptr);
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
    // Close 24 pixels in from the bar's right edge and minimise 47 in, the same as the
    // main_window_26 case.
    EXPECT_EQ (window.getCloseButton()->getBounds(), juce::Rectangle<int> (bar.getRight() - 24, 3, 19, 19));
    EXPECT_EQ (window.getMinimiseButton()->getBounds(), juce::Rectangle<int> (bar.getRight() - 47, 3, 19, 19));
    // Even asked for directly, the look-and-feel makes no maximise button.
    EXPECT_EQ (installed.lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::maximiseButton), nullptr);
}

TEST_F (TitleBar, PaintsGreyWithAWhiteLogoInItsRectangleAndItsGlyphs)
{

    const auto bar = window.getTitleBarArea();
    const auto image = window.createComponentSnapshot (bar, false);
    const auto w = bar.getWidth();
    // The logo's 104 x 10 rectangle, centred across the bar from y 8; for a width of 860 it starts
    // at x 378.
    const juce::Rectangle<int> logo ((w - 104) / 2, 8, 104, 10);

    int whiteInLogo = 0, whiteElsewhere = 0;
    // Counts pure white pixels inside the logo's rectangle and outside it.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixel (image, x, y) == 0xffffffff)
                ++(logo.contains (x, y) ? whiteInLogo : whiteElsewhere);

    EXPECT_GT (whiteInLogo, 60) << "the logo is drawn, in white";
    EXPECT_EQ (whiteElsewhere, 0) << "nothing white outside the logo's rectangle";
    // A point left of the logo at mid height, where only the bar's grey should be.
    EXPECT_EQ (pixel (image, 40, 13), 0xff545454u) << "the bar is palette 39";
    // Ten pixels left of the logo, near the bar's top.
    EXPECT_EQ (pixel (image, logo.getX() - 10, 2), 0xff545454u);

    // Close: the X crosses at the button's centre. Minimise: a bar near the bottom, nothing at the
    // top. The window is not the active one, so the framework disables its buttons: dim glyphs.
    const auto close = window.getCloseButton()->getBounds() - bar.getPosition();
    // The button bounds are in window coordinates; taking off the bar's position puts them in the
    // snapshot's.
    const auto minimise = window.getMinimiseButton()->getBounds() - bar.getPosition();
    // The centre of the close button is where the X's strokes cross.
    EXPECT_TRUE (nearlyEqual (image.getPixelAt (close.getCentreX(), close.getCentreY()), dimGlyph));
    // One pixel below the button's top the X has not begun, so the bar's grey shows.
    EXPECT_EQ (pixel (image, close.getCentreX(), close.getY() + 1), 0xff545454u);
    // 14 pixels down is on the minimise bar; 5 pixels down, below, is empty.
    EXPECT_TRUE (nearlyEqual (image.getPixelAt (minimise.getX() + 5, minimise.getY() + 14), dimGlyph));
    EXPECT_EQ (pixel (image, minimise.getX() + 5, minimise.getY() + 5), 0xff545454u);
}

TEST (TitleBarButton, GlyphDimsUnderTheMouseAndWhenDisabled)
{
    DefaultLookAndFeel installed;
    // The caller owns the button the look-and-feel makes.
    std::unique_ptr<juce::Button> close (
        installed.lookAndFeel.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    close->setSize (19, 19);

    const auto centreOf = [&close]
    {
        // The button alone, drawn over transparency; (9, 9) is the centre of 19 x 19, where the X
        // crosses.
        const auto image = close->createComponentSnapshot (close->getLocalBounds(), false);
        return image.getPixelAt (9, 9);
    };

    // Enabled and not hovered: the glyph at full 0xffc4c4c4.
    EXPECT_EQ (centreOf().getARGB(), 0xffc4c4c4u);
    close->setState (juce::Button::buttonOver);
    EXPECT_TRUE (nearlyEqual (centreOf(), dimGlyph));
    // Hover is cleared first, so the dim colour seen next comes from disabling alone.
    close->setState (juce::Button::buttonNormal);
    close->setEnabled (false);
    EXPECT_TRUE (nearlyEqual (centreOf(), dimGlyph));
}

TEST (TitleBarDrawing, OfNoWidthOrHeightDrawsNothing)
{
    ZelkCorvaneLookAndFeel lookAndFeel;
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    auto image = canvas (50, 30, juce::Colour (0xff123456u));
    juce::Graphics g (image);

    // First zero width, then zero height; neither may touch the canvas.
    lookAndFeel.drawDocumentWindowTitleBar (window, g, 0, 26, 0, 0, nullptr, false);
    lookAndFeel.drawDocumentWindowTitleBar (window, g, 50, 0, 0, 0, nullptr, false);

    // A point inside where a bar would have been drawn still has the canvas colour.
    EXPECT_EQ (pixel (image, 25, 10), 0xff123456u);
}

//==============================================================================
namespace
{
/** A framework colour the look-and-feel sets: from the palette for the appearance, or a constant. */
struct ColourCase : NamedCase
{
    // The framework's colour ID to look up in the look-and-feel.
    int colourId;
    int paletteId; // -1: the constant below in both appearances
    // Read only when paletteId is the sentinel.
    juce::uint32 constant;
};

class ColourTable : public ::testing::TestWithParam<ColourCase>
{
};

// The sentinel marking colours that stay constant in both appearances.
constexpr int constant = -1;
} // namespace

TEST_P (ColourTable, FollowsTheAppearanceEachTimeThePaletteIsApplied)
{
    const auto& c = GetParam();
    AppearanceGuard appearance;
    ZelkCorvaneLookAndFeel lookAndFeel;

    // Light, dark, then light again: the last round shows a second applyPalette returns to the
    // light colours rather than keeping the dark ones.
    for (const auto dark : {false, true, false})
    {
        darkAppearance = dark;
        lookAndFeel.applyPalette();
        // Worked out after the appearance is switched, so palette entries are expected in that
        // appearance's colour.
        const auto expected = c.paletteId == constant ? juce::Colour (c.constant) : getColour (c.paletteId);
        EXPECT_EQ (lookAndFeel.findColour (c.colourId), expected) << (dark ? "dark" : "light");
    }
}

// For example, comboBoxBackground stays 0x55000000 in both appearances, while labelText follows
// palette entry 31.
INSTANTIATE_TEST_SUITE_P (
    EveryColour,
    ColourTable,
    ::testing::Values (
        ColourCase{{"labelBackground"}, juce::Label::backgroundColourId, constant, 0x00000000u},
        ColourCase{{"labelText"}, juce::Label::textColourId, 31, 0},
        ColourCase{{"labelOutline"}, juce::Label::outlineColourId, constant, 0x00000000u},
        ColourCase{{"labelBackgroundWhenEditing"}, juce::Label::backgroundWhenEditingColourId, constant, 0x00000000u},
        ColourCase{{"labelTextWhenEditing"}, juce::Label::textWhenEditingColourId, 31, 0},
        ColourCase{{"labelOutlineWhenEditing"}, juce::Label::outlineWhenEditingColourId, constant, 0x00000000u},
        ColourCase{{"comboBoxText"}, juce::ComboBox::textColourId, 31, 0},
        ColourCase{{"comboBoxBackground"}, juce::ComboBox::backgroundColourId, constant, 0x55000000u},
        ColourCase{{"comboBoxArrow"}, juce::ComboBox::arrowColourId, constant, 0xffddddddu},
        ColourCase{{"comboBoxOutline"}, juce::ComboBox::outlineColourId, 31, 0},
        ColourCase{{"popupMenuBackground"}, juce::PopupMenu::backgroundColourId, 33, 0},
        ColourCase{{"popupMenuText"}, juce::PopupMenu::textColourId, 31, 0},
        ColourCase{{"popupMenuHighlightedText"}, juce::PopupMenu::highlightedTextColourId, constant, 0xffffffffu},
        ColourCase{{"popupMenuHighlightedBackground"}, juce::PopupMenu::highlightedBackgroundColourId, 35, 0},
        ColourCase{{"popupMenuHeaderText"}, juce::PopupMenu::headerTextColourId, constant, 0xff000000u},
        ColourCase{{"alertWindowBackground"}, juce::AlertWindow::backgroundColourId, 22, 0},
        ColourCase{{"alertWindowText"}, juce::AlertWindow::textColourId, 31, 0},
        ColourCase{{"alertWindowOutline"}, juce::AlertWindow::outlineColourId, 22, 0},
        ColourCase{{"textButtonFace"}, juce::TextButton::buttonColourId, 28, 0},
        ColourCase{{"textButtonFaceOn"}, juce::TextButton::buttonOnColourId, 28, 0},
        ColourCase{{"textButtonTextOn"}, juce::TextButton::textColourOnId, constant, 0xffffffffu},
        ColourCase{{"textButtonTextOff"}, juce::TextButton::textColourOffId, constant, 0xffffffffu},
        ColourCase{{"progressBarBackground"}, juce::ProgressBar::backgroundColourId, constant, 0xff000000u},
        ColourCase{{"progressBarForeground"}, juce::ProgressBar::foregroundColourId, constant, 0xffffffffu}),
    CaseName());

//==============================================================================
TEST (TextButtonLook, PressedIsDarkerAndDisabledIsHalfTransparent)
{
    DefaultLookAndFeel installed;
    juce::TextButton button ("OK");
    button.setSize (112, 26);
    // Channels 0x78, 0x7c, 0x7c.
    const juce::Colour face (0xff787c7c);

    const auto centreWhen = [&] (bool down)
    {
        auto image = canvas (112, 26, juce::Colour (0x00000000u));
        juce::Graphics g (image);
        installed.lookAndFeel.drawButtonBackground (g, button, face, false, down);
        // Near the top, halfway across the button.
        return image.getPixelAt (56, 2);
    };

    EXPECT_EQ (centreWhen (false).getARGB(), 0xff787c7cu);
    const auto pressed = centreWhen (true);
    // Pressed divides each channel by 1.1: 0x78 = 120 gives about 109, 0x7c = 124 about 113.
    EXPECT_NEAR (pressed.getRed(), 0x78 / 1.1, 1.0);
    EXPECT_NEAR (pressed.getGreen(), 0x7c / 1.1, 1.0);
    EXPECT_NEAR (pressed.getBlue(), 0x7c / 1.1, 1.0);

    button.setEnabled (false);
    // Disabled halves the opacity: 0xff down to about 0x80.
    EXPECT_NEAR (centreWhen (false).getAlpha(), 0x80, 1);
}

TEST (TextButtonLook, PressedTextUsesTheOffColour)
{
    DefaultLookAndFeel installed;
    juce::TextButton button ("MMMM");
    button.setSize (112, 26);
    // Green when on and red when off, so the brightest ink shows which of the two was used.
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff00ff00u));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff0000u));

    const auto inkWhen = [&] (bool down)
    {
        // On black, the text is the brightest thing in the image.
        auto image = canvas (112, 26, juce::Colour (0xff000000u));
        juce::Graphics g (image);
        installed.lookAndFeel.drawButtonText (g, button, false, down);

        // Starts as transparent black, brightness 0, so any ink replaces it.
        juce::Colour brightest;
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 112; ++x)
                if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                    brightest = image.getPixelAt (x, y);
        return brightest.getARGB();
    };

    // Not pressed uses the on colour, green; pressed uses the off colour, red.
    EXPECT_EQ (inkWhen (false), 0xff00ff00u);
    EXPECT_EQ (inkWhen (true), 0xffff0000u);
}

//==============================================================================
TEST (PopupMenuLook, SeparatorIsOneFaintLineAcrossTheWholeItem)
{
    DefaultLookAndFeel installed;
    // Palette entry 33 is the pop-up menu's background in the colour table.
    const auto background = getColour (33);
    auto image = canvas (200, 12, background);
    {
        juce::Graphics g (image);
        // Arguments: a separator, active, not highlighted, not ticked, no sub-menu, no text.
        installed.lookAndFeel.drawPopupMenuItem (
            g, {0, 0, 200, 12}, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }

    // Text colour 31 at alpha 0x4c over the background; row 6 is the middle of the 12-pixel item.
    const auto line = background.overlaidWith (getColour (31).withAlpha (static_cast<juce::uint8> (0x4c)));
    // The line reaches both the first and the last column.
    EXPECT_TRUE (nearlyEqual (image.getPixelAt (0, 6), line));
    EXPECT_TRUE (nearlyEqual (image.getPixelAt (199, 6), line));
    // The rows just above and below keep the background, so the line is one pixel thick.
    EXPECT_EQ (pixel (image, 100, 5), background.getARGB());
    EXPECT_EQ (pixel (image, 100, 7), background.getARGB());
}

TEST (PopupMenuLook, HighlightedItemFillsInsideAOnePixelMargin)
{
    DefaultLookAndFeel installed;
    auto image = canvas (200, 24, getColour (33));
    {
        juce::Graphics g (image);
        // Not a separator, active and highlighted, with the text "Quit".
        installed.lookAndFeel.drawPopupMenuItem (
            g, {0, 0, 200, 24}, false, true, true, false, false, "Quit", {}, nullptr, nullptr);
    }

    // Column 0 lies in the margin, column 1 inside it; (198, 1) is just inside the top-right
    // corner and (199, 23) the bottom-right corner in the margin. The probes stay clear of the
    // text.
    EXPECT_EQ (pixel (image, 0, 12), getColour (33).getARGB());
    EXPECT_EQ (pixel (image, 1, 12), getColour (35).getARGB());
    EXPECT_EQ (pixel (image, 198, 1), getColour (35).getARGB());
    EXPECT_EQ (pixel (image, 199, 23), getColour (33).getARGB());
}

//==============================================================================
namespace
{
struct AlertCase
{
    const char* name;
    int numButtons;
    // Per button, in the order Save, Skip, Cancel, the command ID expected, which is the result it
    // gives.
    std::vector<int> results;
    // Per button: the keys that click it, and keys that must not.
    std::vector<std::vector<juce::KeyPress>> keys;
    std::vector<std::vector<juce::KeyPress>> notKeys;
};

const juce::KeyPress escape (juce::KeyPress::escapeKey);
const juce::KeyPress enter (juce::KeyPress::returnKey);
juce::KeyPress letter (char c)
{
    // A letter key with no modifiers and no text character.
    return juce::KeyPress (c, 0, 0);
}

class AlertButtons : public ::testing::TestWithParam<AlertCase>
{
};

/** The alert's button with this text, or nullptr. */
juce::Button* findButton (juce::AlertWindow& alert, const juce::String& text)
{
    // Only direct children that are text buttons, matched on their exact text.
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

int countButtons (juce::AlertWindow& alert)
{
    int count = 0;
    for (auto* child : alert.getChildren())
        count += dynamic_cast<juce::TextButton*> (child) != nullptr ? 1 : 0;
    return count;
}

const juce::StringArray alertTexts{"Save", "Skip", "Cancel"};
} // namespace

TEST_P (AlertButtons, AnswerWithTheirResultsAndKeys)
{
    const auto& c = GetParam();
    DefaultLookAndFeel installed;
    // numButtons decides how many of the three texts become buttons.
    std::unique_ptr<juce::AlertWindow> alert (installed.lookAndFeel.createAlertWindow (
        "Title", "Message", "Save", "Skip", "Cancel", juce::MessageBoxIconType::NoIcon, c.numButtons, nullptr));

    // With four asked for, no button is expected, so the loop below never runs.
    ASSERT_EQ (countButtons (*alert), static_cast<int> (c.results.size()));

    for (int i = 0; i < countButtons (*alert); ++i)
    {
        auto* button = findButton (*alert, alertTexts[i]);
        ASSERT_NE (button, nullptr) << "button " << i;
        EXPECT_EQ (button->getCommandID(), c.results[(size_t) i]) << "button " << i;
        EXPECT_EQ (button->getWidth(), 112);
        EXPECT_EQ (button->getHeight(), 26);

        for (const auto& key : c.keys[(size_t) i])
            EXPECT_TRUE (button->isRegisteredForShortcut (key)) << "button " << i << " " << key.getTextDescription();
        for (const auto& key : c.notKeys[(size_t) i])
            EXPECT_FALSE (button->isRegisteredForShortcut (key)) << "button " << i << " " << key.getTextDescription();
    }
}

// One button: result 0, clicked by Escape and Return. Two: Save gives 0 on Escape, Skip gives 1 on
// Return, and 's' clicks neither. Three: Save gives 1 on 's', Skip gives 2 with no key although it
// also begins with S, Cancel gives 0 on Escape, and Return is on none of them.
INSTANTIATE_TEST_SUITE_P (
    Counts,
    AlertButtons,
    ::testing::Values (
        AlertCase{"one", 1, {0}, {{escape, enter}}, {{}}},
        AlertCase{"two", 2, {0, 1}, {{escape}, {enter}}, {{enter, letter ('s')}, {escape, letter ('s')}}},
        AlertCase{"three", 3, {1, 2, 0}, {{letter ('s')}, {}, {escape}}, {{enter}, {letter ('s')}, {enter}}},
        AlertCase{"four", 4, {}, {}, {}}),
    CaseName());

// Yes, No and Cancel start with different letters, unlike Save and Skip.
TEST (AlertWindowLook, ThreeButtonsWithDifferentFirstLettersEachGetTheirLetter)
{
    ZelkCorvaneLookAndFeel lookAndFeel;
    std::unique_ptr<juce::AlertWindow> alert (lookAndFeel.createAlertWindow (
        "Title", "Message", "Yes", "No", "Cancel", juce::MessageBoxIconType::NoIcon, 3, nullptr));

    EXPECT_TRUE (findButton (*alert, "Yes")->isRegisteredForShortcut (letter ('y')));
    EXPECT_TRUE (findButton (*alert, "No")->isRegisteredForShortcut (letter ('n')));
}

TEST (AlertWindowLook, TwoButtonAlertShownByTheFrameworkAnswersReturnWithTheSecond)
{
    DefaultLookAndFeel installed;
    // English, so the translated texts are "Cancel" and "Delete", which findButton looks for
    // below.
    setLanguage ("en");
    int result = -1;

    // Cancel is the first button and Delete the second; the callback stores the result the alert
    // answers with.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon,
                                        "Delete all recordings?",
                                        "Message",
                                        juce::translate ("CANCEL"),
                                        juce::translate ("DELETE"),
                                        nullptr,
                                        juce::ModalCallbackFunction::create ([&result] (int r) { result = r; }));

    juce::AlertWindow* alert = nullptr;
    // Takes the last alert window found among the desktop's components.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* found = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            alert = found;
    ASSERT_NE (alert, nullptr);

    // The destructive button is red with white text; the other keeps the palette's face.
    auto* deleteButton = findButton (*alert, "Delete");
    ASSERT_NE (deleteButton, nullptr);
    // The destructive button takes palette entry 19; Cancel keeps entry 28, the textButtonFace
    // colour.
    EXPECT_EQ (deleteButton->findColour (juce::TextButton::buttonColourId), getColour (19));
    EXPECT_EQ (deleteButton->findColour (juce::TextButton::textColourOffId).getARGB(), 0xffffffffu);
    EXPECT_EQ (findButton (*alert, "Cancel")->findColour (juce::TextButton::buttonColourId), getColour (28));

    // Return goes straight to the alert; the answer reaches the callback only through the message
    // loop, so the pump runs until result is set.
    static_cast<juce::Component*> (alert)->keyPressed (enter);
    EXPECT_TRUE (MessagePump::runUntil ([&result] { return result >= 0; }));
    // 1 is the second button, Delete, as in the "two" case.
    EXPECT_EQ (result, 1);
}

TEST (AlertWindowLook, FillsWithItsBackgroundAndNoOutline)
{
    DefaultLookAndFeel installed;
    std::unique_ptr<juce::AlertWindow> alert (installed.lookAndFeel.createAlertWindow (
        "Title", "Message", "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    // A set size, so the probes below land at known corners.
    alert->setSize (300, 150);

    const auto image = alert->createComponentSnapshot (alert->getLocalBounds(), false);
    // Both corners have the background colour, so no outline is drawn around the edge.
    EXPECT_EQ (pixel (image, 0, 0), getColour (22).getARGB());
    EXPECT_EQ (pixel (image, 299, 149), getColour (22).getARGB());
    // The warning icon was asked for, yet the background shows where the framework would draw it.
    EXPECT_EQ (pixel (image, 40, 60), getColour (22).getARGB()) << "no icon where the framework puts one";
}

//==============================================================================
namespace
{
/** A call-out box inside a parent (no window of its own), pointing at an area above its content. */
struct BubbleRig
{
    BubbleRig()
    {
        parent.setSize (400, 300);
        content.setSize (100, 60);
        // Points at (150, 10, 40, 20) inside the 400 x 300 parent; the content is 100 x 60.
        box = std::make_unique<juce::CallOutBox> (content, juce::Rectangle<int> (150, 10, 40, 20), &parent);
    }

    DefaultLookAndFeel installed;
    juce::Component parent, content;
    std::unique_ptr<juce::CallOutBox> box;
};

struct BubbleCase : NamedCase
{
    // Whether the desktop can show the window's transparent corners.
    bool transparentCorners;
};

class CallOutBubbleLook : public ::testing::TestWithParam<BubbleCase>
{
};
} // namespace

// X11 without a compositor shows a window's transparent pixels black: there the whole box is the
// bubble's colour, with a compositor the corners stay clear around the bubble and its shadow.
TEST_P (CallOutBubbleLook, LeavesTheCornersClearOnlyWhereTheDesktopShowsThemSo)
{
    BubbleRig rig;
    const auto area = rig.box->getLocalBounds();
    juce::Path bubble;
    // The bubble 20 pixels in from each side, with corners of radius 8.
    bubble.addRoundedRectangle (area.reduced (20).toFloat(), 8.0f);
    // The shadow image starts null and is handed to the call for its use.
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true), shadow;
    {
        juce::Graphics g (image);
        ZelkCorvaneLookAndFeel::drawCallOutBubble (*rig.box, g, bubble, shadow, GetParam().transparentCorners);
    }

    // The top-left pixel and the bottom-right one, outside the rounded bubble.
    for (auto corner : {area.getTopLeft(), area.getBottomRight() - juce::Point<int> (1, 1)})
    {
        if (GetParam().transparentCorners)
            EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0);
        else
            EXPECT_EQ (pixel (image, corner.x, corner.y), getColour (34).getARGB());
    }

    // The centre is the bubble's colour, palette entry 34, in both cases.
    EXPECT_EQ (pixel (image, area.getCentreX(), area.getCentreY()), getColour (34).getARGB());
}

INSTANTIATE_TEST_SUITE_P (Desktops,
                          CallOutBubbleLook,
                          ::testing::Values (BubbleCase{{"withCompositor"}, true},
                                             BubbleCase{{"withoutCompositor"}, false}),
                          CaseName());

TEST (CallOutBubbleOnTheTestsDesktop, IsOpaqueToItsCornersWithoutACompositor)
{
    // Runs only where the desktop cannot show semi-transparent windows, checking the opaque path
    // chosen there.
    if (juce::Desktop::canUseSemiTransparentWindows())
        GTEST_SKIP() << "the desktop shows semi-transparent windows";

    BubbleRig rig;
    const auto image = rig.box->createComponentSnapshot (rig.box->getLocalBounds(), false);

    EXPECT_EQ (pixel (image, 0, 0), getColour (34).getARGB());
    EXPECT_EQ (pixel (image, image.getWidth() - 1, image.getHeight() - 1), getColour (34).getARGB());
}

//==============================================================================
TEST (ComboBoxLook, OpensItsListOverTheBox)
{
    DefaultLookAndFeel installed;
    juce::Component parent;
    parent.setBounds (100, 200, 300, 200);
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setBounds (10, 50, 150, 24);
    juce::Label label;
    label.setSize (150, 24);

    const auto options = installed.lookAndFeel.getOptionsForComboBoxPopupMenu (box, label);

    // The box's screen bounds moved up by 24, one item height, so the list opens over the box.
    EXPECT_EQ (options.getTargetScreenArea(), box.getScreenBounds().translated (0, -24));
    // At least as wide as the box, in one column of 24-pixel items.
    EXPECT_EQ (options.getMinimumWidth(), 150);
    EXPECT_EQ (options.getStandardItemHeight(), 24);
    EXPECT_EQ (options.getMaximumNumColumns(), 1);
}

TEST (ComboBoxLook, DrawsItsArrowsInTheButtonAreaOnly)
{
    DefaultLookAndFeel installed;
    juce::ComboBox box;
    box.setSize (150, 24);
    // A different colour for each part, so every probe tells which part drew there.
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff000000u));
    box.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xff0000ffu));
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff00ff00u));
    box.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffff0000u));

    auto image = canvas (150, 24, juce::Colour (0x00000000u));
    {
        juce::Graphics g (image);
        // The button area passed is empty, yet the arrows are expected at the right, so the
        // look-and-feel works out the button's area from the box's size.
        installed.lookAndFeel.drawComboBox (g, 150, 24, false, 0, 0, 0, 0, box);
    }

    // Button width max (18, int (24 x 0.76)) = 18: arrows between x 132 + 6.3 and 132 + 11.7.
    EXPECT_EQ (pixel (image, 135, 12), 0xff0000ffu) << "button face";
    // x 141 lies between 138.3 and 143.7; y 9 is in the upward arrow above the middle and y 15 in
    // the downward one below it.
    EXPECT_EQ (pixel (image, 141, 9), 0xff00ff00u) << "upward arrow";
    EXPECT_EQ (pixel (image, 141, 15), 0xff00ff00u) << "downward arrow";
    // Left of the button area only the background is drawn.
    EXPECT_EQ (pixel (image, 60, 12), 0xff000000u) << "the text area keeps the background";
}

//==============================================================================
TEST (LookAndFeelRelease, ClosesMenusAndGivesBackTheDefault)
{
    AppearanceGuard appearance;
    // On the heap, so it can be destroyed part way through the test.
    auto lookAndFeel = std::make_unique<ZelkCorvaneLookAndFeel>();
    lookAndFeel->makeDefault();

    // A combo box's list carries the box's look-and-feel itself, not only through the default.
    juce::PopupMenu menu;
    menu.addItem (1, "Quit");
    // Shown while carrying the look-and-feel itself; clearing it afterwards from the menu object
    // leaves the open menu window still using it.
    menu.setLookAndFeel (lookAndFeel.get());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({100, 100, 10, 10}));
    menu.setLookAndFeel (nullptr);

    // True if any desktop component or the default still uses this look-and-feel.
    const auto usesIt = [&lookAndFeel]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (&juce::Desktop::getInstance().getComponent (i)->getLookAndFeel() == lookAndFeel.get())
                return true;
        return &juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get();
    };
    ASSERT_TRUE (usesIt()) << "an open menu draws with it";

    // Must close the open menu as well as stop being the default, or usesIt stays true.
    lookAndFeel->stopBeingDefault();

    EXPECT_FALSE (usesIt());
    lookAndFeel.reset();
    // Lets the messages queued by the closing and the destruction run before the test ends.
    MessagePump::runFor (50);
}
