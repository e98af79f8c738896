#pragma once

#include "platform/MillisecondClock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

/**
    A clock that a worker thread and the test's driver thread share in lockstep: a worker's pause
    of at least lockstepMinimumMs blocks until the driver lets it go (advanceToNextWake), so a
    state machine of minutes runs in milliseconds while the driver does its part (rescans, posted
    calls, simulated reboots) between the worker's steps. Shorter sleeps (the 1 ms polls inside a
    report transfer, which holds the transport's lock) and every sleep on the driver thread (the
    one that made the clock) just move time on, so the driver never waits for a lock that a
    sleeper holds.

    What happens must follow from the program alone, never from how the threads are scheduled:
    the driver does its part only once the worker has settled (waitForWorker: it pauses, or has no
    more work), however long that takes in real time, and a pausing worker goes on only when the
    driver lets it, not when the driver's own sleeps move time past its wake time. So the worker's
    polls between two pauses see nothing but what the worker itself did and the time its own short
    sleeps moved on.

    Before a worker is stopped, release() the clock: from then on every sleep returns at once. A
    worker whose JUCE thread is asked to exit sleeps the same way, since whoever stops it cannot move
    time meanwhile; so a worker can also be stopped while it is held.

    To stop a worker in the middle of a transfer, holdWorkers(): from then on its short sleeps
    wait for the driver too.
*/
class LockstepClock : public MillisecondClock
{
public:
    static constexpr int lockstepMinimumMs = 10;

    explicit LockstepClock (std::uint32_t start = 1000);

    std::uint32_t getMilliseconds() override;
    void sleep (int milliseconds) override;

    /** Driver: waits (in real time, at most realTimeoutMs) until a worker pauses; false when none did. */
    bool waitForSleeper (int realTimeoutMs);

    /**
        Driver: waits until the worker pauses or hasNoWork() holds (asked every millisecond of real
        time, on this thread), however long that takes up to realLimitMs; false when neither came.
    */
    bool waitForWorker (const std::function<bool()>& hasNoWork, int realLimitMs);

    /** Driver: lets the pausing workers whose wake time has come go on; when none has, first moves time
        to the earliest wake time. */
    void advanceToNextWake();

    /** Lets every sleep return at once from now on, so that workers can be stopped. */
    void release();

    /** From now on every sleep of a worker, however short, waits for the driver. Any thread. */
    void holdWorkers();
    bool isHoldingWorkers();

private:
    bool hasSleeper() const;
    bool waitsForDriver (int milliseconds) const;

    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t now;
    /** Pausing workers with a wake time up to this one have been let go by the driver. */
    std::uint64_t wokenUntil;
    std::multiset<std::uint64_t> wakeTimes;
    bool released = false;
    bool holding = false;
    const std::thread::id driver = std::this_thread::get_id();
};
