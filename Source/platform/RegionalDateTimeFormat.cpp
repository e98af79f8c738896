/*
 * Keeps three ICU formatters per object: the short date, the full date and the short time of day.
 * Each is opened once in the constructor for one locale and time zone, and is owned through a
 * pointer that closes it. The short date's pattern is read back, its two-letter year widened, and
 * applied again before any formatting. Each formatting call passes the stored formatter and a
 * millisecond time to one helper, which grows its buffer until ICU's output fits. A formatter that
 * failed to open gives empty text.
 */
#include "platform/RegionalDateTimeFormat.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <vector>

namespace
{
// Lets std::unique_ptr release an ICU formatter with udat_close instead of delete.
struct FormatCloser
{
    void operator() (UDateFormat* format) const { udat_close (format); }
};

using FormatPointer = std::unique_ptr<UDateFormat, FormatCloser>;

std::u16string toUtf16 (const juce::String& text)
{
    const auto* utf16 = text.toUTF16().getAddress();
    // Copies up to the terminating zero that toUTF16 writes, so no length is needed.
    return std::u16string (reinterpret_cast<const char16_t*> (utf16));
}

/** Writes a two-digit year ("yy") as the whole year, as the short dates of other desktops do. */
std::u16string withFullYear (const std::u16string& pattern)
{
    std::u16string result;
    bool quoted = false;

    for (std::size_t i = 0; i < pattern.size(); ++i)
    {
        const auto c = pattern[i];

        // A quote opens or closes literal text, so a 'y' inside quotes is copied as it is; a
        // doubled quote toggles twice and leaves the state unchanged.
        if (c == u'\'')
            quoted = !quoted;

        if (!quoted && c == u'y')
        {
            auto end = pattern.find_first_not_of (u'y', i);
            end = end == std::u16string::npos ? pattern.size() : end;
            const auto length = end - i;
            // Only a run of exactly two becomes one letter, which ICU prints as the whole year.
            // Other lengths are kept, so "M/d/yy" gives "M/d/y" and "yyyy" stays.
            result.append (length == 2 ? 1 : length, u'y');
            // The loop's increment then lands on the first character after the run.
            i = end - 1;
            continue;
        }

        result.push_back (c);
    }

    return result;
}

FormatPointer openFormat (UDateFormatStyle timeStyle,
                          UDateFormatStyle dateStyle,
                          const std::string& locale,
                          const std::u16string& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    // A null locale or zone asks ICU for its default.
    FormatPointer format (udat_open (timeStyle,
                                     dateStyle,
                                     locale.empty() ? nullptr : locale.c_str(),
                                     zone.empty() ? nullptr : reinterpret_cast<const UChar*> (zone.data()),
                                     zone.empty() ? 0 : (int32_t) zone.size(),
                                     nullptr,
                                     0,
                                     &status));
    // On failure the formatter that was opened, if any, is closed here and null is returned.
    return U_SUCCESS (status) ? std::move (format) : nullptr;
}

std::u16string getPattern (const UDateFormat& format)
{
    UErrorCode status = U_ZERO_ERROR;
    // Measures first: with no buffer ICU reports the needed length and sets an overflow status,
    // which is why the status is reset before the second call.
    const auto length = udat_toPattern (&format, false, nullptr, 0, &status);
    std::u16string pattern ((std::size_t) juce::jmax (0, length), u'\0');
    status = U_ZERO_ERROR;
    // The buffer has no room for a terminator, so ICU writes exactly `length` characters and
    // reports a not-terminated warning, which still counts as success.
    udat_toPattern (&format, false, reinterpret_cast<UChar*> (pattern.data()), length, &status);
    return U_SUCCESS (status) ? pattern : std::u16string();
}

juce::String format (const FormatPointer& formatter, juce::int64 millisecondsSince1970)
{
    if (formatter == nullptr)
        return {};

    std::vector<UChar> text (64);

    for (;;)
    {
        UErrorCode status = U_ZERO_ERROR;
        const auto length = udat_format (
            formatter.get(), (UDate) millisecondsSince1970, text.data(), (int32_t) text.size(), nullptr, &status);

        if (status == U_BUFFER_OVERFLOW_ERROR)
        {
            // On overflow ICU returns the full length needed; one more unit leaves room for its
            // terminator, and the second pass succeeds.
            text.resize ((std::size_t) length + 1);
            continue;
        }

        if (U_FAILURE (status))
            return {};

        // The returned length bounds the copy, so no terminator is relied on.
        return juce::String (
            juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text.data())),
            (std::size_t) length);
    }
}
} // namespace

struct RegionalDateTimeFormat::Formatters
{
    // Any of these stays null when its openFormat failed, and then format gives empty text.
    FormatPointer shortDate, longDate, timeOfDay;
};

RegionalDateTimeFormat::RegionalDateTimeFormat (const juce::String& localeName, const juce::String& timeZone)
    : formatters (std::make_unique<Formatters>())
{
    const auto locale = (localeName.isEmpty() ? getUserLocaleName() : localeName).toStdString();
    const auto zone = toUtf16 (timeZone);

    formatters->shortDate = openFormat (UDAT_NONE, UDAT_SHORT, locale, zone);
    formatters->longDate = openFormat (UDAT_NONE, UDAT_FULL, locale, zone);
    formatters->timeOfDay = openFormat (UDAT_SHORT, UDAT_NONE, locale, zone);

    // Only the short date's pattern is rewritten; the full date and the time keep ICU's own
    // patterns.
    if (formatters->shortDate != nullptr)
    {
        const auto pattern = withFullYear (getPattern (*formatters->shortDate));
        udat_applyPattern (formatters->shortDate.get(),
                           false,
                           reinterpret_cast<const UChar*> (pattern.data()),
                           (int32_t) pattern.size());
    }
}

RegionalDateTimeFormat::~RegionalDateTimeFormat() = default;

juce::String RegionalDateTimeFormat::formatDate (juce::int64 millisecondsSince1970, bool longDate) const
{
    return format (longDate ? formatters->longDate : formatters->shortDate, millisecondsSince1970);
}

juce::String RegionalDateTimeFormat::formatTimeOfDay (juce::int64 millisecondsSince1970) const
{
    return format (formatters->timeOfDay, millisecondsSince1970);
}

const RegionalDateTimeFormat& RegionalDateTimeFormat::getUserDefault()
{
    // Built on the first call, with C++'s thread-safe static initialisation, and kept until the
    // program ends.
    static const RegionalDateTimeFormat user;
    return user;
}

juce::String RegionalDateTimeFormat::getUserLocaleName()
{
    // LC_ALL overrides LC_TIME, which overrides LANG.
    for (const auto* variable : {"LC_ALL", "LC_TIME", "LANG"})
    {
        const juce::String value (std::getenv (variable));

        if (value.isEmpty())
            continue;

        // "sr_RS.UTF-8@latin" is cut at "." to "sr_RS", and the cut at "@" then changes nothing.
        const auto name = value.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("@", false, false);
        return name == "C" || name == "POSIX" ? juce::String ("en_US_POSIX") : name;
    }

    return "en_US_POSIX";
}
