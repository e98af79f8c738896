/*
 * Scales the real millisecond counter and the sleeps by the clock's speed, counting from when the
 * clock was made.
 */
#include "simulated/QuickenedClock.h"

#include <chrono>
#include <thread>

QuickenedClock::QuickenedClock (int speedToUse) : speed (juce::jmax (1, speedToUse)) {}

std::uint32_t QuickenedClock::getMilliseconds()
{
    // Wraps as the system's counter does: callers take differences unsigned.
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - realStartMs) * speed;
    return (std::uint32_t) (std::uint64_t) elapsed;
}

void QuickenedClock::sleep (int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for (std::chrono::microseconds ((std::int64_t) milliseconds * 1000 / speed));
}
