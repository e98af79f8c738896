#include "support/FailedAssertionHook.h"

#include <iostream>

namespace
{
// How the framework starts the message of a failed assertion (juce::logAssertion).
const char* const assertionPrefix = "JUCE Assertion failure in ";
} // namespace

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

    if (message.startsWith (assertionPrefix))
        onFailedAssertion (message);
}
