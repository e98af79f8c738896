#pragma once

// Uses the application's palette: include it only from the app tests, which link zc_app.

#include "app/Palette.h"

/** Puts the palette back to light when the test ends, whatever the test switched it to. */
struct AppearanceGuard
{
    explicit AppearanceGuard (bool dark = false) { darkAppearance = dark; }
    ~AppearanceGuard() { darkAppearance = false; }

    AppearanceGuard (const AppearanceGuard&) = delete;
    AppearanceGuard& operator= (const AppearanceGuard&) = delete;
};
