/*
 * Checks two widgets: setRecolouredImages, which gives a DrawableButton recoloured copies of an
 * icon for each state, and FillComponent. A table of cases drives one parameterised test. For each
 * case the test walks the button through its four states with the toggle off and then on, and
 * compares the fill of the shape it shows with the case's eight expected colours. A transparent
 * colour in a case means the icon keeps its own ink.
 */
#include "support/CaseName.h"
#include "support/JucePrinters.h"
#include "support/fixtures/InkIcon.h"
#include "ui/widgets/FillComponent.h"
#include "ui/widgets/RecolouredImages.h"

#include <gtest/gtest.h>

namespace
{
// A default juce::Colour is transparent black, so none stands for a state with no colour of its
// own.
const juce::Colour ink (0xff000000), normal (0xff336699), on (0xff993366), down (0xff669933), none;

/** The ink of the image the button shows in a state; transparent when it shows none. */
juce::Colour inkShown (juce::DrawableButton& button, bool toggled, juce::Button::ButtonState state, bool enabled)
{
    button.setToggleState (toggled, juce::dontSendNotification);
    button.setEnabled (enabled);
    button.setState (state);

    // The shape read is whatever drawable the button holds as its first child; when that is not a
    // DrawableShape the result is transparent.
    auto* shape = dynamic_cast<juce::DrawableShape*> (button.getChildComponent (0));
    const auto colour = shape != nullptr ? shape->getFill().colour : juce::Colour();
    // Leaves the button enabled, so whatever runs next starts from an enabled button.
    button.setEnabled (true);
    return colour;
}

struct RecolourCase
{
    const char* name;
    bool withOnIcon;
    juce::Colour normalColour, onColour, downColour;
    // The ink shown: normal, over, down, disabled; then the same with the toggle on.
    juce::Colour expected[8];

    // Lets the test framework print a case by its name.
    friend void PrintTo (const RecolourCase& c, std::ostream* out) { *out << c.name; }
};

class SetRecolouredImages : public ::testing::TestWithParam<RecolourCase>
{
};

TEST_P (SetRecolouredImages, InksEachStateInItsColour)
{
    const auto& c = GetParam();
    juce::DrawableButton button ("b", juce::DrawableButton::ImageFitted);
    button.setVisible (true);

    setRecolouredImages (
        button, makeInkIcon(), c.withOnIcon ? makeInkIcon() : nullptr, c.normalColour, c.onColour, c.downColour);

    // Walks expected in order: indices 0 to 3 with the toggle off, 4 to 7 with it on; the disabled
    // state is read at buttonNormal.
    int i = 0;
    for (auto toggled : {false, true})
    {
        EXPECT_EQ (inkShown (button, toggled, juce::Button::buttonNormal, true), c.expected[i++])
            << "normal " << toggled;
        EXPECT_EQ (inkShown (button, toggled, juce::Button::buttonOver, true), c.expected[i++]) << "over " << toggled;
        EXPECT_EQ (inkShown (button, toggled, juce::Button::buttonDown, true), c.expected[i++]) << "down " << toggled;
        EXPECT_EQ (inkShown (button, toggled, juce::Button::buttonNormal, false), c.expected[i++])
            << "disabled " << toggled;
    }
}

// The disabled entries expect the state's colour at alpha 0x7f. In NoOnIcon every toggled state,
// even down and disabled, shows normal at full alpha, and in AllTransparent even the disabled
// state shows the ink at full alpha.
const auto halfNormal = normal.withAlpha ((juce::uint8) 0x7f), halfOn = on.withAlpha ((juce::uint8) 0x7f);

// Without an on icon the framework falls back to the normal images when the toggle is on.
INSTANTIATE_TEST_SUITE_P (
    Table,
    SetRecolouredImages,
    ::testing::Values (
        RecolourCase{"AllColours", true, normal, on, down, {normal, normal, down, halfNormal, on, on, down, halfOn}},
        RecolourCase{"AllTransparent", true, none, none, none, {ink, ink, ink, ink, ink, ink, ink, ink}},
        RecolourCase{
            "TransparentDownKeepsInk", true, normal, on, none, {normal, normal, ink, halfNormal, on, on, ink, halfOn}},
        RecolourCase{
            "NoOnIcon", false, normal, on, down, {normal, normal, down, halfNormal, normal, normal, normal, normal}}),
    CaseName());

TEST (FillComponent, FillsWithItsColourAndFollowsIt)
{
    FillComponent fill (juce::Colour (0x99000000));
    fill.setBounds (0, 0, 8, 8);

    auto image = fill.createComponentSnapshot (fill.getLocalBounds());
    // For the translucent fill only the alpha is compared; the opaque colour after the change is
    // compared whole.
    EXPECT_EQ (image.getPixelAt (4, 4).getAlpha(), 0x99);

    // Setting the value is enough: the very next snapshot already shows the new colour.
    fill.colour.set (juce::Colour (0xff204080));
    image = fill.createComponentSnapshot (fill.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (4, 4), juce::Colour (0xff204080));
}
} // namespace
