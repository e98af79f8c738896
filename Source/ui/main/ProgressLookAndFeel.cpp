/*
 * Defines equality for the style record by comparing the shown fields as tuples. The two
 * std::function actions are left out, since they cannot be compared.
 */
#include "ui/main/ProgressLookAndFeel.h"

namespace
{
auto shownFields (const ProgressLookAndFeel& r)
{
    // std::tie compares the fields by reference, in this order; a new field counts toward equality
    // only if it is listed here.
    return std::tie (r.title,
                     r.titleFont,
                     r.titleColour,
                     r.message,
                     r.messageFont,
                     r.messageColour,
                     r.barBackgroundColour,
                     r.barForegroundColour,
                     r.backgroundColour,
                     r.cornerRadius,
                     r.showButton,
                     r.buttonText,
                     r.buttonTextColour,
                     r.buttonColour);
}
} // namespace

bool ProgressLookAndFeel::operator== (const ProgressLookAndFeel& other) const
{
    return shownFields (*this) == shownFields (other);
}
