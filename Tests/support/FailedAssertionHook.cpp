#include "support/FailedAssertionHook.h"

#include <iostream>
#include <mutex>

namespace
{
// How the framework starts the message of a failed assertion (juce::logAssertion).
const char* const assertionPrefix = "JUCE Assertion failure in ";

// The places of the allowances that exist, from any thread.
std::mutex allowedLock;
juce::StringArray allowedPlaces;

bool isAllowed (const juce::String& place)
{
    const std::lock_guard<std::mutex> lock (allowedLock);
    return allowedPlaces.contains (place);
}
} // namespace

FailedAssertionHook::Allowance::Allowance (juce::String where) : place (std::move (where))
{
    const std::lock_guard<std::mutex> lock (allowedLock);
    allowedPlaces.add (place);
}

FailedAssertionHook::Allowance::~Allowance()
{
    const std::lock_guard<std::mutex> lock (allowedLock);
    allowedPlaces.remove (allowedPlaces.indexOf (place)); // one of them, when several allow the place
}

FailedAssertionHook::FailedAssertionHook (Handler handler) : onFailedAssertion (std::move (handler))
{
    juce::Logger::setCurrentLogger (this);
}

FailedAssertionHook::~FailedAssertionHook()
{
    juce::Logger::setCurrentLogger (nullptr);
}

void FailedAssertionHook::logMessage (const juce::String& message)
{
    std::cerr << message << std::endl;

    if (message.startsWith (assertionPrefix) &&
        !isAllowed (message.fromFirstOccurrenceOf (assertionPrefix, false, false)))
        onFailedAssertion (message);
}
