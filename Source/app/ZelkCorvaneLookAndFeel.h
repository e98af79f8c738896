#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How every window of the program looks: the palette's colours in the framework's colour table,
    the embedded fonts, and the program's own drawing of buttons, alerts, menus, combo boxes, title
    bars and call-out boxes. The application makes it the default look-and-feel before any window. */
class ZelkCorvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Starts with the palette of the current appearance applied. */
    ZelkCorvaneLookAndFeel();

    /** Sets the framework colours this look-and-feel hands out to the current appearance's values. */
    void applyPalette();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkCorvaneLookAndFeel)
};
