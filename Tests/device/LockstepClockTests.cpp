#include "support/fakes/LockstepClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** A worker thread that pauses once on the clock; the clock is released before it is joined. */
class PausingWorker
{
public:
    PausingWorker (LockstepClock& lockstep, int milliseconds)
        : clock (lockstep), thread (
                                [this, milliseconds]
                                {
                                    clock.sleep (milliseconds);
                                    wokenAt = clock.getMilliseconds();
                                    woken = true;
                                })
    {
    }

    ~PausingWorker()
    {
        clock.release();
        join();
    }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    LockstepClock& clock;
    std::atomic<bool> woken{false};
    std::atomic<std::uint32_t> wokenAt{0};
    std::thread thread;
};
} // namespace

TEST (LockstepClock, APausingWorkerGoesOnOnlyWhenTheDriverLetsIt)
{
    // The driver's own work moves time past the worker's wake time; the worker still waits for the
    // driver, or it would run on while the driver is in the middle of its part.
    LockstepClock clock (1000);
    PausingWorker worker (clock, 100);
    ASSERT_TRUE (clock.waitForSleeper (10000));

    clock.sleep (500);
    EXPECT_TRUE (clock.waitForSleeper (0)) << "the worker no longer counts as waiting for the driver";
    EXPECT_FALSE (worker.woken);

    // Letting it go does not move time again: its wake time has passed.
    clock.advanceToNextWake();
    worker.join();
    EXPECT_EQ (worker.wokenAt, 1500u);
    EXPECT_EQ (clock.getMilliseconds(), 1500u);
}
