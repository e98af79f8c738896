// The one main of every test program: JUCE's message manager exists for the whole run, X11
// errors do not end the process (JUCE installs its own handler only inside a JUCEApplication, and
// without one a desktop window under Xvfb kills the test), and a failed jassert fails the test.
#include "support/FailedAssertionHook.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

std::atomic<bool> testsEnded{false};

// A failed assertion fails the test that is running, on whichever thread it fires. Once the tests
// are over (the framework's shutdown) it fails the program.
// The one exception is the framework's leak detector, which reports at exit what is still counted:
// GoogleTest's registry, made before any of the detectors, deletes the tests' parameters (tables
// of StringArray, KeyPress, StringPairArray...) only after the detectors have ended and reported
// them as leaked. What it writes stays in the output, but does not fail the program (the
// simulated program, without such a registry, still fails on a leak).
const FailedAssertionHook failedAssertions (
    [] (const juce::String& message)
    {
        if (!testsEnded)
        {
            ADD_FAILURE() << message;
            return;
        }

        if (!message.contains ("juce_LeakedObjectDetector.h"))
            std::_Exit (EXIT_FAILURE); // the hook has written the message
    });
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    const int result = RUN_ALL_TESTS();
    testsEnded = true;
    return result;
}
