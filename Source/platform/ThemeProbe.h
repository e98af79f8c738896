#pragma once

/** Tells whether the desktop asks programs for dark windows. */
class ThemeProbe
{
public:
    virtual ~ThemeProbe() = default;

    /** The desktop's latest answer: true only when it asked for dark windows; false (light) while
        it gave no answer. Message thread; never waits. */
    virtual bool isSystemDark() const = 0;
};
