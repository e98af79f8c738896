#include "app/MainWindow.h"
#include "app/ZelkCorvaneLookAndFeel.h"
#include "support/AppearanceGuard.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeThemeProbe.h"
#include "support/fakes/NullDeviceCore.h"
#include "ui/main/ZelkCorvaneMenu.h"

#include <gtest/gtest.h>

using Appearance = ApplicationSettings::AppearanceType;

namespace
{
/** Content that listens to the window's busy flag, as the main component does, and flips it as it goes. */
class ListeningContent : public juce::Component
{
public:
    explicit ListeningContent (Property<bool>& busyFlag) : busy (busyFlag)
    {
        connection = busy.changed.connect ([] (bool) {});
        setSize (860, 640);
    }

    ~ListeningContent() override
    {
        busy.changed.disconnect (connection);
        busy.set (!busy.get());
    }

private:
    Property<bool>& busy;
    int connection = -1;
};

class MainWindowTest : public ::testing::Test
{
protected:
    MainWindowTest() { lookAndFeel.makeDefault(); }
    ~MainWindowTest() override { lookAndFeel.stopBeingDefault(); }

    // Not the program's title: the launch test looks for that one on the same display.
    std::unique_ptr<ZelkCorvaneApplication::MainWindow> makeWindow()
    {
        return std::make_unique<ZelkCorvaneApplication::MainWindow> (
            "Main window under test", *rig.core, *rig.test.watcher, settings(), desktop);
    }

    ApplicationSettings& settings() { return *rig.test.settings; }

    AppearanceGuard appearance;
    ZelkCorvaneLookAndFeel lookAndFeel;
    FakeThemeProbe desktop;
    NullDeviceCore rig;
};
} // namespace

TEST_F (MainWindowTest, ContentGoesWhileBusyIsStillThere)
{
    auto window = makeWindow();
    int busyChanges = 0;
    window->busy.changed.connect ([&busyChanges] (bool) { ++busyChanges; });
    window->setContentOwned (new ListeningContent (window->busy), true);

    window.reset();

    EXPECT_EQ (busyChanges, 1) << "the content's last change reached busy's listeners";
}

TEST_F (MainWindowTest, StartsInTheSettingsAppearanceAndFollowsItAtOnce)
{
    settings().appearance.set (Appearance::Dark);
    auto window = makeWindow();
    EXPECT_TRUE (darkAppearance) << "a dark setting re-colours the freshly shown window";
    EXPECT_EQ (window->getTitleBarHeight(), 26);

    settings().appearance.set (Appearance::Light);
    EXPECT_FALSE (darkAppearance) << "without waiting for the timer";

    window.reset();
    settings().appearance.set (Appearance::Dark);
    EXPECT_FALSE (darkAppearance) << "a window that has gone follows nothing";
}

// The desktop portal's probe asks every 500 ms; the window adds no wait of its own on top.
TEST_F (MainWindowTest, FollowsTheDesktopAsSoonAsItsAnswerArrivesInAuto)
{
    settings().appearance.set (Appearance::Auto);
    auto window = makeWindow();
    ASSERT_FALSE (darkAppearance);

    desktop.setDark (true);
    EXPECT_TRUE (darkAppearance) << "when the answer arrives, not at a later tick";
    desktop.setDark (false);
    EXPECT_FALSE (darkAppearance);
    desktop.setDark (true);
    ASSERT_TRUE (darkAppearance);

    settings().appearance.set (Appearance::Light);
    EXPECT_FALSE (darkAppearance);
    desktop.setDark (false);
    desktop.setDark (true);
    EXPECT_FALSE (darkAppearance) << "a light setting ignores the dark desktop";

    settings().appearance.set (Appearance::Auto);
    ASSERT_TRUE (darkAppearance);
    window.reset();
    desktop.setDark (false);
    EXPECT_TRUE (darkAppearance) << "a window that has gone follows nothing";
}

TEST_F (MainWindowTest, TheMenuSitsInTheTitleBarAtEveryHeight)
{
    auto window = makeWindow();
    auto& menu = window->getMenu();
    EXPECT_EQ (menu.getParentComponent(), window.get()) << "a child of the window, not of the content";
    EXPECT_TRUE (menu.isVisible());
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (10, 6, 20, 14));

    window->setTitleBarHeight (31);
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (10, 8, 20, 14));
}
