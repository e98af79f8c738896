/*
 * Turns the appearance setting and the desktop's answer into light or dark, and only on a change
 * rewrites the shared palette flag, re-applies the window's look-and-feel and re-themes every
 * desktop window.
 */
#include "app/Appearance.h"

#include "app/Palette.h"
#include "app/ZelkCorvaneLookAndFeel.h"
#include "platform/ThemeProbe.h"

bool isDarkAppearance (ApplicationSettings::AppearanceType appearance, bool systemDark)
{
    if (appearance == ApplicationSettings::AppearanceType::Auto)
        return systemDark;

    return appearance == ApplicationSettings::AppearanceType::Dark;
}

void applyAppearance (juce::Component& window, ApplicationSettings::AppearanceType appearance, const ThemeProbe& probe)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto dark = isDarkAppearance (appearance, probe.isSystemDark());
    // An unchanged decision repaints nothing, so repeated notices from the probe cost nothing.
    if (dark == darkAppearance)
        return;

    darkAppearance = dark;

    if (auto* lookAndFeel = dynamic_cast<ZelkCorvaneLookAndFeel*> (&window.getLookAndFeel()))
        lookAndFeel->applyPalette();

    // A window's handler may open or close another, so the list is taken first.
    auto& desktop = juce::Desktop::getInstance();
    // Safe pointers turn null if a handler deletes a later window.
    juce::Array<juce::Component::SafePointer<juce::Component>> windows;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.add (desktop.getComponent (i));

    for (auto& each : windows)
        if (each != nullptr)
            each->sendLookAndFeelChange();
}
