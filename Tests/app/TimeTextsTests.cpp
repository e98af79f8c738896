/*
 * Checks the app's formatting of times, dates and the user's locale name against tables of
 * expected strings. formatTime gets seconds plus flags for a tenths digit and forced hours.
 * formatDateTime gets one fixed UTC instant, two flags and a RegionalDateTimeFormat built from a
 * locale and a time zone. RegionalDateTimeFormat::getUserLocaleName runs under environment
 * variables that ScopedEnvironment sets per case and puts back when the case ends. Each case
 * struct prints only its name in failure messages.
 */
#include "support/CaseName.h"
#include "ui/widgets/TimeTexts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
struct TimeCase
{
    const char* name;
    // Fractions are cut off, not rounded: 59.99 gives "00:59", and 1.09 with tenths gives
    // "00:01.0".
    float seconds;
    bool withTenths;
    // Adds an hours field even when it is zero. Without it, 3725 (1 h 2 min 5 s) still gives
    // "1:02:05", and with it 65 gives "0:01:05".
    bool forceHours;
    const char* expected;

    // Lets GoogleTest print a failing case by its name instead of dumping the struct's bytes.
    friend void PrintTo (const TimeCase& c, std::ostream* out) { *out << c.name; }
};

class FormatTime : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P (FormatTime, WritesMinutesSecondsAndWhatIsAsked)
{
    const auto& c = GetParam();
    // Minutes and seconds stay two digits wide, while hours are not padded. So 83.5 with tenths,
    // which is 1 min 23.5 s, shows as "01:23.5", and 36000 shows as "10:00:00".
    EXPECT_EQ (formatTime (c.seconds, c.withTenths, c.forceHours), c.expected);
}

// 0.7 s is 699.99998 ms in double precision and would show ".6"; in single precision it is 700.
INSTANTIATE_TEST_SUITE_P (Table,
                          FormatTime,
                          ::testing::Values (TimeCase{"JustUnderAMinute", 59.0f, false, false, "00:59"},
                                             TimeCase{"WithTenths", 83.5f, true, false, "01:23.5"},
                                             TimeCase{"HoursWhenThereAreAny", 3725.0f, false, false, "1:02:05"},
                                             TimeCase{"ForcedHoursThatAreThere", 3725.0f, false, true, "1:02:05"},
                                             TimeCase{"ForcedZeroHours", 65.0f, false, true, "0:01:05"},
                                             TimeCase{"TenHours", 36000.0f, false, false, "10:00:00"},
                                             TimeCase{"TenthsInSinglePrecision", 0.7f, true, false, "00:00.7"},
                                             TimeCase{"ZeroWithTenths", 0.0f, true, false, "00:00.0"},
                                             TimeCase{"ZeroWithForcedHours", 0.0f, false, true, "0:00:00"},
                                             TimeCase{"SecondsTruncated", 59.99f, false, false, "00:59"},
                                             TimeCase{"TenthsTruncated", 1.09f, true, false, "00:01.0"}),
                          CaseName());

struct DateCase
{
    const char* name;
    const char* locale;
    const char* zone;
    // Adds the clock time after a comma.
    bool withTime;
    // Spells out the weekday and the month name instead of the numeric form.
    bool longDate;
    const char* expected; // UTF-8

    friend void PrintTo (const DateCase& c, std::ostream* out) { *out << c.name; }
};

class FormatDateTime : public ::testing::TestWithParam<DateCase>
{
};

// 10 December 2026, 15:05:42 UTC: 10:05 in the morning in New York, 16:05 in Berlin.
const auto recordingTime = juce::Time (2026, 11, 10, 15, 5, 42, 0, false);

// The instant uses JUCE's zero-based month, and its last argument false means UTC. The same moment
// is therefore rendered in each case's zone, and the results do not depend on the machine's own
// zone.
TEST_P (FormatDateTime, WritesTheRegionsDateAndTime)
{
    const auto& c = GetParam();
    // The locale decides order and separators, and the zone decides which wall-clock time appears.
    const RegionalDateTimeFormat format (c.locale, c.zone);

    // fromUTF8 is needed because some expected texts hold escaped multi-byte characters, which a
    // plain const char* conversion would not read as UTF-8.
    EXPECT_EQ (formatDateTime (recordingTime, c.withTime, c.longDate, format), juce::String::fromUTF8 (c.expected));
}

// Tokyo is nine hours ahead of UTC, so 15:05 there becomes 0:05 and the Japanese day is one later
// than in the other cases.
INSTANTIATE_TEST_SUITE_P (
    Table,
    FormatDateTime,
    ::testing::Values (DateCase{"AmericanShort", "en_US", "America/New_York", false, false, "12/10/2026"},
                       DateCase{"AmericanShortWithTime",
                                "en_US",
                                "America/New_York",
                                true,
                                false,
                                "12/10/2026, 10:05\xe2\x80\xaf"
                                "AM"},
                       DateCase{"AmericanLongWithTime",
                                "en_US",
                                "America/New_York",
                                true,
                                true,
                                "Thursday, December 10, 2026, 10:05\xe2\x80\xaf"
                                "AM"},
                       DateCase{"GermanShortWithTime", "de_DE", "Europe/Berlin", true, false, "10.12.2026, 16:05"},
                       DateCase{"GermanLong", "de_DE", "Europe/Berlin", false, true, "Donnerstag, 10. Dezember 2026"},
                       DateCase{"BritishShort", "en_GB", "Europe/London", false, false, "10/12/2026"},
                       DateCase{"JapaneseShortWithTime", "ja_JP", "Asia/Tokyo", true, false, "2026/12/11, 0:05"}),
    CaseName());

TEST (FormatDateTime, ShowsNothingForAnUnknownTime)
{
    const RegionalDateTimeFormat format ("en_US", "UTC");
    // Time(0) yields an empty string even with both flags set. Time(1), one millisecond later,
    // formats normally, so the empty result is tied to the zero value rather than to the early
    // date.
    EXPECT_EQ (formatDateTime (juce::Time (0), true, true, format), "");
    EXPECT_EQ (formatDateTime (juce::Time (1), false, false, format), "1/1/1970");
}

/** Sets an environment variable for the life of the object, or unsets it; restores it afterwards. */
class ScopedEnvironment
{
public:
    // name is kept as a pointer, not copied, so it must outlive the object; the tests pass string
    // literals.
    ScopedEnvironment (const char* nameToSet, const char* value) : name (nameToSet)
    {
        // The old value is copied into a std::string because the pointer from getenv may be
        // invalidated by the setenv or unsetenv below.
        if (const auto* old = std::getenv (name))
            previous = old;

        // A null value removes the variable. An empty string sets it to empty, which the
        // EmptyIsUnset case expects to be treated like unset.
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        // Restores the saved copy, or removes the variable if it was absent, so no case leaks its
        // settings into the next.
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

struct LocaleCase
{
    const char* name;
    const char* all;
    const char* time;
    const char* lang;
    const char* expected;

    friend void PrintTo (const LocaleCase& c, std::ostream* out) { *out << c.name; }
};

class UserLocaleName : public ::testing::TestWithParam<LocaleCase>
{
};

TEST_P (UserLocaleName, ComesFromTheFirstVariableSet)
{
    const auto& c = GetParam();
    // Every case sets or clears all three variables, so the runner's own environment cannot decide
    // the result. They are restored in reverse order of declaration.
    const ScopedEnvironment all ("LC_ALL", c.all), time ("LC_TIME", c.time), lang ("LANG", c.lang);
    EXPECT_EQ (RegionalDateTimeFormat::getUserLocaleName(), c.expected);
}

// LC_ALL wins over LC_TIME, which wins over LANG. The encoding after the dot and a modifier after
// @ are dropped, and the C locale or no variable at all gives en_US_POSIX.
INSTANTIATE_TEST_SUITE_P (
    Table,
    UserLocaleName,
    ::testing::Values (LocaleCase{"Lang", nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
                       LocaleCase{"TimeBeforeLang", nullptr, "en_GB.UTF-8", "de_DE.UTF-8", "en_GB"},
                       LocaleCase{"AllBeforeTime", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE", "fr_FR"},
                       LocaleCase{"EmptyIsUnset", "", "", "sv_SE.UTF-8@euro", "sv_SE"},
                       LocaleCase{"PlainC", nullptr, nullptr, "C.UTF-8", "en_US_POSIX"},
                       LocaleCase{"NothingSet", nullptr, nullptr, nullptr, "en_US_POSIX"}),
    CaseName());
} // namespace
