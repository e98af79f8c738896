#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Dates and times as the user's region writes them: the short date (with the year in full), the
    long date with the weekday, and the time of day without seconds. ICU does the work; its
    formatters are made once per object. Use one object from one thread (the message thread).
*/
class RegionalDateTimeFormat
{
public:
    /** Formats for the ICU locale and time zone named; an empty name means the user's own. */
    explicit RegionalDateTimeFormat (const juce::String& localeName = {}, const juce::String& timeZone = {});
    ~RegionalDateTimeFormat();

    /** The short date ("12/10/2026") or the long date ("Thursday, December 10, 2026"). */
    juce::String formatDate (juce::int64 millisecondsSince1970, bool longDate) const;

    /** The time of day without seconds ("10:05 AM"). */
    juce::String formatTimeOfDay (juce::int64 millisecondsSince1970) const;

    /** The user's formats, made on first use. */
    static const RegionalDateTimeFormat& getUserDefault();

    /**
        The locale that the user chose for times: the first of LC_ALL, LC_TIME and LANG that is
        set, without its code set or modifier ("en_US.UTF-8" gives "en_US"); "C" and "POSIX" give
        ICU's name for that locale.
    */
    static juce::String getUserLocaleName();

private:
    struct Formatters;
    std::unique_ptr<Formatters> formatters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RegionalDateTimeFormat)
};
