#include "app/MainWindow.h"

#include "app/Appearance.h"
#include "app/ApplicationSettings.h"
#include "app/Palette.h"

namespace
{
/** Fills the content area until the main component takes its place. */
class BlankContent : public juce::Component
{
public:
    BlankContent() { setSize (860, 640); }

    void paint (juce::Graphics& g) override { g.fillAll (getColour (22)); }
};
} // namespace

ZelkCorvaneApplication::MainWindow::MainWindow (const juce::String& name,
                                                AppCore&,
                                                ApplicationSettings& s,
                                                const ThemeProbe& probe)
    : juce::DocumentWindow (name, juce::Colour (0x00000000), minimiseButton | closeButton, true), settings (s),
      themeProbe (probe)
{
    setWantsKeyboardFocus (false);
    setUsingNativeTitleBar (false);
    setContentOwned (new BlankContent(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);

    appearanceConnection = settings.appearance.changed.connect ([this] (auto) { followAppearance(); });
    followAppearance();
    startTimer (500);
}

ZelkCorvaneApplication::MainWindow::~MainWindow()
{
    stopTimer();
    settings.appearance.changed.disconnect (appearanceConnection);

    // The content listens to busy (and later to the menu), which are members of this window and
    // would be gone before the base class deleted it.
    clearContentComponent();
}

void ZelkCorvaneApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void ZelkCorvaneApplication::MainWindow::timerCallback()
{
    followAppearance();
}

void ZelkCorvaneApplication::MainWindow::followAppearance()
{
    applyAppearance (*this, settings.appearance.get(), themeProbe);
}
