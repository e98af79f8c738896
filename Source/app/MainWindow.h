#pragma once

#include "app/ZelkCorvaneApplication.h"
#include "device/Property.h"

class AppCore;

/** The program's one window: its own 26-pixel title bar with minimise and close, not resizable. */
class ZelkCorvaneApplication::MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& name, AppCore& core);
    ~MainWindow() override;

    /** True while a progress window or a maintenance dialog is up. */
    Property<bool> busy{false};

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
