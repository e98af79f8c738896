#include "app/MainWindow.h"
#include "app/ZelkCorvaneLookAndFeel.h"
#include "simulated/PeerInput.h"
#include "support/AppearanceGuard.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeOutputDeviceList.h"
#include "support/fakes/FakeThemeProbe.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/fixtures/TestWavFile.h"
#include "ui/main/MainComponent.h"
#include "ui/main/ZelkCorvaneMenu.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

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

    /** Starts an export, as far as the main component sees it: the progress window comes up. */
    ProgressWindow& showProgress (ZelkCorvaneApplication::MainWindow& window)
    {
        auto& progress = dynamic_cast<MainComponent&> (*window.getContentComponent()).getProgressWindow();
        rig.core->exporter->stateChanged.emit (AudioExporter::State::Preparing);
        return progress;
    }

    /** The window that a press at the centre of `window` reaches. */
    static juce::Component* getFrontWindowOver (juce::Component& window)
    {
        auto* hit = PeerInput::findComponentAt (window.getScreenBounds().getCentre());
        return hit != nullptr ? hit->getTopLevelComponent() : nullptr;
    }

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

TEST_F (MainWindowTest, TheProgressWindowStaysInFrontOfAPressOnTheTitleBar)
{
    auto window = makeWindow();
    auto& progress = showProgress (*window);
    ASSERT_TRUE (progress.isShowing());
    ASSERT_EQ (getFrontWindowOver (progress), &progress);

    // The only part of the darkened window that takes a press (to open the menu, say); it raises the window.
    PeerInput input;
    input.click (window->localPointToGlobal (juce::Point<int> (window->getWidth() / 3, 10)));

    EXPECT_EQ (getFrontWindowOver (progress), &progress) << "its button can still be reached";
    rig.core->exporter->finished.emit (AudioExporter::State::Cancelled);
}

TEST_F (MainWindowTest, APressOnTheDarkenedWindowBringsTheProgressWindowToTheFront)
{
    struct Raises : juce::ComponentListener
    {
        void componentBroughtToFront (juce::Component&) override { ++count; }
        int count = 0;
    } raises;

    auto window = makeWindow();
    auto& progress = showProgress (*window);
    progress.addComponentListener (&raises);

    // Beside the progress window, on the busy layer over the sidebar.
    PeerInput input;
    input.click (window->localPointToGlobal (juce::Point<int> (40, window->getHeight() - 40)));

    EXPECT_EQ (raises.count, 1);
    EXPECT_EQ (getFrontWindowOver (progress), &progress);
    progress.removeComponentListener (&raises);
    rig.core->exporter->finished.emit (AudioExporter::State::Cancelled);
}

namespace
{
/**
    The program as it starts, its main window made by its own start, on a null sound output and a
    fake desktop, with its settings in a folder of the test's and no one-instance lock.
*/
class StartedProgram : public ZelkCorvaneApplication
{
public:
    StartedProgram() { initialise ({}); }

    ~StartedProgram() override
    {
        shutdown();
        std::setlocale (LC_ALL, testsLocale.c_str()); // the start takes the user's; later tests keep theirs
    }

    MainWindow* findMainWindow() const
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* main = dynamic_cast<MainWindow*> (desktop.getComponent (i)))
                return main;

        return nullptr;
    }

protected:
    bool keepsOneInstancePerUser() override { return false; }

    std::unique_ptr<OutputDeviceList> createOutputDeviceList() override
    {
        return std::make_unique<FakeOutputDeviceList> (juce::StringArray{"Null Output"}, "Null Output");
    }

    std::unique_ptr<ThemeProbe> createThemeProbe() override { return std::make_unique<FakeThemeProbe>(); }

    juce::File getSettingsHome() override { return home.getFolder(); }

    std::unique_ptr<AppCore> createCore (ApplicationSettings& appSettings) override
    {
        AppCore::Backends backends;
        backends.audioDeviceType = std::make_unique<NullAudioDeviceType> (NullAudioDeviceType::Options{});
        return std::make_unique<AppCore> (appSettings, std::move (backends));
    }

private:
    const std::string testsLocale = std::setlocale (LC_ALL, nullptr);
    TestWavFile::TemporaryFolder home;
};

/** The framework expects an application object only in a program that can make one: this test's says it can
    while it makes its own. */
struct ApplicationFactory
{
    ApplicationFactory()
    {
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    }
    ~ApplicationFactory() { juce::JUCEApplicationBase::createInstance = nullptr; }
};
} // namespace

TEST (ProgramMainWindow, CannotBeResizedNorMaximised)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display";

    AppearanceGuard appearance;
    ApplicationFactory factory;
    StartedProgram program;
    auto* window = program.findMainWindow();
    ASSERT_NE (window, nullptr);
    MessagePump::runFor (100);

    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getMaximiseButton(), nullptr);
    EXPECT_NE (window->getMinimiseButton(), nullptr);
    EXPECT_NE (window->getCloseButton(), nullptr);
    EXPECT_EQ (window->getDesktopWindowStyleFlags() &
                   (juce::ComponentPeer::windowIsResizable | juce::ComponentPeer::windowHasMaximiseButton),
               0);

    // A drag outwards from the bottom right corner, where a resizer would take it, and a double click on
    // the title bar, which a maximise button would answer: the window stays as it is.
    const auto before = window->getScreenBounds();
    PeerInput input;
    input.drag (before.getBottomRight() - juce::Point<int> (3, 3),
                before.getBottomRight() + juce::Point<int> (100, 80));
    input.click ({before.getX() + 200, before.getY() + 13}, 2);
    MessagePump::runFor (100);

    EXPECT_EQ (window->getScreenBounds(), before);
    EXPECT_FALSE (window->isFullScreen());
}
