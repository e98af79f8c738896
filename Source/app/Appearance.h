#pragma once

#include "app/ApplicationSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ThemeProbe;

/** Whether the interface shows its dark colours: Dark is dark, Auto follows the desktop, Light
    and any other stored number are light. */
bool isDarkAppearance (ApplicationSettings::AppearanceType appearance, bool systemDark);

/** Decides the appearance from the setting and the desktop's latest answer, and only when the
    decision differs from the current one: switches the palette, re-applies it to the window's
    look-and-feel, and sends a look-and-feel change to every window on the desktop (menus and
    dialogs included) so each repaints and re-reads its colours. Message thread. */
void applyAppearance (juce::Component& window, ApplicationSettings::AppearanceType appearance, const ThemeProbe& probe);
