/*
 * A clock whose time moves only through sleeps and the driving thread. A sleeper that must wait
 * for the driver records its wake time and blocks until wokenUntil reaches it, the clock is
 * released, or its thread is asked to exit. advanceToNextWake moves now and wokenUntil to the
 * earliest wake time past wokenUntil. Short sleeps, the driver's own sleeps and sleeps after
 * release move now forward at once.
 */
#include "support/fakes/LockstepClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>

namespace
{
constexpr int exitCheckIntervalMs = 2;
constexpr int workCheckIntervalMs = 1;
} // namespace

LockstepClock::LockstepClock (std::uint32_t start) : now (start), wokenUntil (start) {}

std::uint32_t LockstepClock::getMilliseconds()
{
    std::lock_guard<std::mutex> lock (mutex);
    return (std::uint32_t) now;
}

void LockstepClock::sleep (int milliseconds)
{
    std::unique_lock<std::mutex> lock (mutex);
    // Negative durations count as 0, so a sleep never moves now back.
    const auto wake = now + (std::uint64_t) std::max (milliseconds, 0);

    if (!waitsForDriver (milliseconds))
    {
        now = std::max (now, wake);
        changed.notify_all();
        return;
    }

    // The returned position is erased later, so only this sleeper's entry goes, even when another
    // sleeper waits for the same time.
    const auto entry = wakeTimes.insert (wake);
    changed.notify_all();

    // A request to exit does not notify: it is looked for every few milliseconds.
    while (!(released || wokenUntil >= wake || juce::Thread::currentThreadShouldExit()))
        changed.wait_for (lock, std::chrono::milliseconds (exitCheckIntervalMs));

    // max keeps now from going back when a later wake has already moved it on.
    now = std::max (now, wake);
    wakeTimes.erase (entry);
}

bool LockstepClock::waitsForDriver (int milliseconds) const
{
    return !released && std::this_thread::get_id() != driver && !juce::Thread::currentThreadShouldExit() &&
           (milliseconds >= lockstepMinimumMs || holding);
}

bool LockstepClock::waitForSleeper (int realTimeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    return changed.wait_for (lock, std::chrono::milliseconds (realTimeoutMs), [this] { return hasSleeper(); });
}

bool LockstepClock::waitForWorker (const std::function<bool()>& hasNoWork, int realLimitMs)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds (realLimitMs);

    // A worker's state changes without a word to the clock: it is looked at every millisecond.
    while (!waitForSleeper (workCheckIntervalMs))
    {
        if (hasNoWork())
            return true;

        if (std::chrono::steady_clock::now() >= limit)
            return waitForSleeper (0);
    }

    return true;
}

void LockstepClock::advanceToNextWake()
{
    std::lock_guard<std::mutex> lock (mutex);

    if (const auto next = wakeTimes.upper_bound (wokenUntil); next != wakeTimes.end())
    {
        now = std::max (now, *next);
        wokenUntil = now;
        changed.notify_all();
    }
}

bool LockstepClock::hasSleeper() const
{
    return wakeTimes.upper_bound (wokenUntil) != wakeTimes.end();
}

void LockstepClock::release()
{
    std::lock_guard<std::mutex> lock (mutex);
    released = true;
    changed.notify_all();
}

void LockstepClock::holdWorkers()
{
    std::lock_guard<std::mutex> lock (mutex);
    holding = true;
}

bool LockstepClock::isHoldingWorkers()
{
    std::lock_guard<std::mutex> lock (mutex);
    return holding;
}
