#pragma once

#include <cstdint>

/**
    Where time-outs, job steps and waits take their time from: 32-bit milliseconds that wrap
    (differences are taken unsigned) and a sleep. The system clock is monotonic; tests give a clock
    that they advance by hand, so that a state machine of minutes runs in milliseconds.
*/
class MillisecondClock
{
public:
    virtual ~MillisecondClock() = default;

    /** Milliseconds since an arbitrary start; monotonic, wraps after 2^32. */
    virtual std::uint32_t getMilliseconds() = 0;

    /** Waits this long (a test clock just moves on). */
    virtual void sleep (int milliseconds) = 0;

    /** The monotonic system clock. */
    static MillisecondClock& system();
};
