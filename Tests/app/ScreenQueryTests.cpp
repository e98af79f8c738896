// What the sessions point at: components found by their text, their kind or their id, only while
// they show.
#include "simulated/ScreenQuery.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
/** A window with a label, a toggled button, a disabled one, a text-less button with an id, and a hidden label. */
struct Window : public juce::Component
{
    Window()
    {
        title.setText ("Hello", juce::dontSendNotification);
        go.setToggleState (true, juce::dontSendNotification);
        stop.setEnabled (false);
        gear.setComponentID ("gear");
        hidden.setText ("Hidden", juce::dontSendNotification);

        for (auto* child : std::initializer_list<juce::Component*>{&title, &go, &stop, &gear})
            addAndMakeVisible (child);

        addChildComponent (hidden);
        title.setBounds (0, 0, 100, 20);
        go.setBounds (0, 20, 100, 20);
        stop.setBounds (0, 40, 100, 20);
        gear.setBounds (0, 60, 20, 20);
        hidden.setBounds (0, 80, 100, 20);
        setBounds (50, 50, 200, 120);
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }

    juce::Label title;
    juce::TextButton go{"Go"}, stop{"Stop"};
    juce::DrawableButton gear{"", juce::DrawableButton::ImageFitted};
    juce::Label hidden;
};

struct FindCase
{
    const char* name;
    const char* locator; // JSON
    const char* found;   // the component's text or id; empty: nothing found

    friend void PrintTo (const FindCase& c, std::ostream* out) { *out << c.name; }
};

class ScreenQueryFind : public ::testing::TestWithParam<FindCase>
{
};
} // namespace

TEST_P (ScreenQueryFind, FindsWhatShowsAsAskedAndNothingElse)
{
    Window window;
    window.addToDesktop (0);
    window.setVisible (true);

    ScreenQuery::Locator locator;
    ASSERT_TRUE (ScreenQuery::Locator::parse (juce::JSON::parse (GetParam().locator), locator).wasOk());
    auto* found = ScreenQuery::find (locator);
    const juce::String expected (GetParam().found);

    if (expected.isEmpty())
        EXPECT_EQ (found, nullptr) << locator.describe();
    else if (found == nullptr)
        ADD_FAILURE() << locator.describe() << " found nothing";
    else
        EXPECT_EQ (ScreenQuery::getShownText (*found) + found->getComponentID(), expected);
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    ScreenQueryFind,
    ::testing::Values (FindCase{"byText", R"({"text": "Hello"})", "Hello"},
                       FindCase{"byKindAroundText", R"({"kind": "TextButton", "text": "Go"})", "Go"},
                       FindCase{"byId", R"({"id": "gear"})", "gear"},
                       FindCase{"byIdAndKind", R"({"kind": "DrawableButton", "id": "gear"})", "gear"},
                       FindCase{"idOfAnotherKind", R"({"kind": "TextButton", "id": "gear"})", ""},
                       FindCase{"textAndIdOfTwoThings", R"({"text": "Go", "id": "gear"})", ""},
                       FindCase{"hiddenIsNotFound", R"({"text": "Hidden"})", ""},
                       FindCase{"unknownId", R"({"id": "wheel"})", ""}),
    CaseName());

TEST (ScreenQuery, ALocatorNeedsATextAKindOrAnId)
{
    ScreenQuery::Locator locator;
    EXPECT_EQ (ScreenQuery::Locator::parse (juce::JSON::parse (R"({"enabled": true})"), locator).getErrorMessage(),
               "expected \"text\", \"containing\", \"kind\" or \"id\"");
    EXPECT_TRUE (ScreenQuery::Locator::parse (juce::JSON::parse (R"({"id": "gear"})"), locator).wasOk());
    EXPECT_EQ (locator.describe(), "#gear");
}
