#pragma once

#include "device/Property.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The borderless desktop window of a maintenance dialog: an empty 21-pixel title bar drawn by
    the look-and-feel, no title-bar buttons, not resizable, the content held but not owned. The
    window is painted opaque by its content, as X11 without a compositor needs.

    A close by the window manager (Alt+F4, the task bar) asks the dialog for its own cancel or
    close (closeFromWindowManager); the dialog ignores it while a job runs.
*/
class MaintenanceWindow : public juce::DocumentWindow
{
public:
    ~MaintenanceWindow() override;

    /** True from show to close; the main component makes the program busy meanwhile. */
    Property<bool> shown{false};

    /** Takes the window off the desktop; shown := false. */
    void close();

    int getDesktopWindowStyleFlags() const override;
    void closeButtonPressed() override;

protected:
    MaintenanceWindow();

    /** Puts the window on the desktop, always on top and centred over `centre`, when it is not up; then to front; shown
     * := true. */
    void bringUp (juce::Component* centre);

    /** What a close by the window manager does: the dialog's cancel or close, when one is offered. */
    virtual void closeFromWindowManager() = 0;

    JUCE_DECLARE_NON_COPYABLE (MaintenanceWindow)
};
