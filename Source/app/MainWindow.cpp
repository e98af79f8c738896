#include "app/MainWindow.h"

namespace
{
/** Fills the content area until the main component takes its place. */
class BlankContent : public juce::Component
{
public:
    BlankContent() { setSize (860, 640); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1e1f22)); }
};
} // namespace

ZelkCorvaneApplication::MainWindow::MainWindow (const juce::String& name, AppCore&)
    : juce::DocumentWindow (name, juce::Colour (0x00000000), minimiseButton | closeButton, true)
{
    setWantsKeyboardFocus (false);
    setUsingNativeTitleBar (false);
    setContentOwned (new BlankContent(), true);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
}

ZelkCorvaneApplication::MainWindow::~MainWindow() = default;

void ZelkCorvaneApplication::MainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}
