#pragma once

#include <juce_events/juce_events.h>

/**
    Tells whether the desktop asks programs for dark windows, and tells its change listeners on the
    message thread as soon as that answer changes.
*/
class ThemeProbe : public juce::ChangeBroadcaster
{
public:
    ~ThemeProbe() override = default;

    /** The desktop's latest answer: true only when it asked for dark windows; false (light) while
        it gave no answer. Message thread; never waits. */
    virtual bool isSystemDark() const = 0;
};
