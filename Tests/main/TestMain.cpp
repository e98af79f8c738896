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
// are over (the framework's shutdown, or a leak its detectors find at exit) it fails the program.
// Static, so that it outlives the leak detectors, which are made later and so destroyed sooner.
const FailedAssertionHook failedAssertions (
    [] (const juce::String& message)
    {
        if (!testsEnded)
        {
            ADD_FAILURE() << message;
            return;
        }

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
