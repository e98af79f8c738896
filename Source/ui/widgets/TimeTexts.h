#pragma once

#include "platform/RegionalDateTimeFormat.h"

#include <juce_core/juce_core.h>

/**
    A duration or position as minutes and seconds ("01:23"), with the hours in front when there
    are any or when forced ("1:02:05"), and with tenths after when asked ("01:23.5"). The seconds
    become whole milliseconds in single precision and every field is truncated.
*/
juce::String formatTime (float seconds, bool withTenths, bool forceHours);

/**
    A moment as the user's region writes its date, short ("12/10/2026") or long ("Thursday,
    December 10, 2026"), followed by ", " and the time without seconds when asked. A time of 0
    (a file whose filesystem keeps no creation time) gives an empty text.
*/
juce::String formatDateTime (juce::Time moment,
                             bool withTime,
                             bool longDate,
                             const RegionalDateTimeFormat& format = RegionalDateTimeFormat::getUserDefault());
