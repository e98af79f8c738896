#pragma once

#include <functional>

/** Runs the message loop of the test's main thread (JUCE's own dispatch loop is compiled out). */
namespace MessagePump
{
/** Dispatches the messages that are already waiting, without waiting for more. */
void dispatchPending();

/** Dispatches messages for about this long. */
void runFor (int milliseconds);

/** Dispatches messages until the condition holds or the time-out passes; returns the condition. */
bool runUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);
} // namespace MessagePump
