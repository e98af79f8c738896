/*
 * Turns a duration in seconds into a clock-style text, and a moment into its regional date with an
 * optional time of day. formatTime splits whole milliseconds into truncated hours, minutes,
 * seconds and tenths.
 */
#include "ui/widgets/TimeTexts.h"

juce::String formatTime (float seconds, bool withTenths, bool forceHours)
{
    // For example, 3725.0 seconds gives 3725000 ms, then 1 hour, 2 minutes and 5 seconds, so the
    // text is "1:02:05".
    auto ms = (juce::int64) (seconds * 1000.0f);
    const auto hours = (int) (ms / 3600000);
    ms -= (juce::int64) hours * 3600000;
    const auto minutes = (int) (ms / 60000);
    ms -= (juce::int64) minutes * 60000;
    const auto wholeSeconds = (int) (ms / 1000);
    ms -= (juce::int64) wholeSeconds * 1000;

    juce::String text;

    if (hours > 0 || forceHours)
        text << juce::String::formatted ("%01d:", hours);

    text << juce::String::formatted ("%02d:%02d", minutes, wholeSeconds);

    if (withTenths)
        text << juce::String::formatted (".%d", (int) (ms / 100));

    return text;
}

juce::String formatDateTime (juce::Time moment, bool withTime, bool longDate, const RegionalDateTimeFormat& format)
{
    const auto ms = moment.toMilliseconds();

    // A zero time yields an empty string rather than a date.
    if (ms == 0)
        return {};

    auto text = format.formatDate (ms, longDate);

    if (withTime)
        text << ", " << format.formatTimeOfDay (ms);

    // Characters that a locale's text could not carry come out as '?' on some systems; they are dropped.
    return text.removeCharacters ("?");
}
