#pragma once

#include "platform/ThemeProbe.h"

/** A desktop whose light or dark choice the test sets by hand. */
class FakeThemeProbe : public ThemeProbe
{
public:
    bool isSystemDark() const override { return dark; }

    bool dark = false;
};
