#pragma once

#include "platform/ThemeProbe.h"

/** A desktop whose light or dark choice the test sets by hand; a change is told at once, as the
    desktop portal's probe tells its answer on the message thread. */
class FakeThemeProbe : public ThemeProbe
{
public:
    bool isSystemDark() const override { return dark; }

    void setDark (bool isDark)
    {
        if (isDark == dark)
            return;

        dark = isDark;
        sendSynchronousChangeMessage();
    }

private:
    bool dark = false;
};
