// The simulated program's entry point: the real application on simulated units (test-only, never shipped).
#include "simulated/SimulatedApplication.h"
#include "support/FailedAssertionHook.h"

#include <cstdlib>

namespace
{
// The exit status of a failed assertion, beside SimulatedApplication's own.
constexpr int assertionFailed = 3;

// A failed assertion (written to stderr) ends the program at once, so that the tests that run it
// see it. Static, so that it outlives the framework's leak detectors, which report at exit.
const FailedAssertionHook failedAssertions ([] (const juce::String&) { std::_Exit (assertionFailed); });
} // namespace

START_JUCE_APPLICATION (SimulatedApplication)
