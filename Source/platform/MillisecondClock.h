#pragma once

#include <cstdint>
#include <functional>
#include <memory>

/**
    Where time-outs, job steps and waits take their time from: 32-bit milliseconds that wrap
    (differences are taken unsigned), a sleep, and tickers that call back periodically on the
    message thread. The system clock is monotonic and ticks on juce::Timer; tests give a clock
    that they advance by hand, so that a state machine of minutes runs in milliseconds.
*/
class MillisecondClock
{
public:
    /** A periodic call on the message thread, on its clock's time; deleting it stops the calls. */
    class Ticker
    {
    public:
        virtual ~Ticker() = default;

        /** Starts the calls, or starts them over: the first comes one period from now. */
        virtual void start (int periodMilliseconds) = 0;

        virtual void stop() = 0;
        virtual bool isRunning() const = 0;
    };

    virtual ~MillisecondClock() = default;

    /** Milliseconds since an arbitrary start; monotonic, wraps after 2^32. */
    virtual std::uint32_t getMilliseconds() = 0;

    /** Waits this long (a test clock just moves on). */
    virtual void sleep (int milliseconds) = 0;

    /** A stopped ticker that calls onTick (a juce::Timer, unless the clock is a test's). Message thread. */
    virtual std::unique_ptr<Ticker> createTicker (std::function<void()> onTick);

    /** The monotonic system clock. */
    static MillisecondClock& system();
};
