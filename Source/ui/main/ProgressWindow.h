#pragma once

#include "device/Property.h"
#include "ui/main/ProgressComponent.h"
#include "ui/main/ProgressLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A small desktop window with its own title bar that shows how a long operation goes. The
    owner fills it through three Properties (what it shows, whether the bar shows, the progress)
    and puts it on or takes it off the desktop. The window is made on the desktop but hidden,
    and stays on top while it shows.

    Closing it from the window manager acts as its button (cancel, or close when done); while no
    button shows, the close is ignored, so the window never goes while its operation still runs.
*/
class ProgressWindow : public juce::DocumentWindow
{
public:
    ProgressWindow();
    ~ProgressWindow() override;

    /** What the window shows; an equal record (actions aside) changes nothing. */
    Property<ProgressLookAndFeel> style;
    /** The bar shows while true. */
    Property<bool> showBar{false};
    /** 0 to 1; any other value shows the indeterminate animation. */
    Property<double> progress{-1.0};

    ProgressComponent& getContent() { return *content; }

    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;

private:
    std::unique_ptr<ProgressComponent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressWindow)
};
