#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Hands every failed jassert, the program's or the framework's, to a handler with its file and
    line ("JUCE Assertion failure in File.cpp:42"), where the framework alone would only log it.
    It is the framework's logger while it exists, and writes every other message to stderr as the
    framework would. In builds without assertions (neither Debug nor ZC_ASSERTIONS) none reach it.
*/
class FailedAssertionHook final : public juce::Logger
{
public:
    using Handler = std::function<void (const juce::String& message)>;

    explicit FailedAssertionHook (Handler onFailedAssertion);
    ~FailedAssertionHook() override;

    /**
        While one exists, the failed assertion at one place ("juce_Component.cpp:2990") is written
        to stderr but not handed on: for a test that does on purpose what the framework warns
        against, with a comment that says why it does no harm there.
    */
    class Allowance
    {
    public:
        explicit Allowance (juce::String place);
        ~Allowance();

    private:
        const juce::String place;

        JUCE_DECLARE_NON_COPYABLE (Allowance)
    };

private:
    void logMessage (const juce::String& message) override;

    const Handler onFailedAssertion;

    JUCE_DECLARE_NON_COPYABLE (FailedAssertionHook)
};
