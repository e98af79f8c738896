#pragma once

#include "platform/MillisecondClock.h"

#include <atomic>
#include <cstdint>
#include <vector>

/**
    A clock that only moves when told to. Safe to read from any thread. Its tickers tick when the
    test advances the clock on the message thread, each due tick at its own time, in time order
    (at equal times the ticker started first), as timers would while that much time passes. A
    sleep, on whatever thread, only moves time on: the sleeper may hold locks that a tick needs.
*/
class ManualClock : public MillisecondClock
{
public:
    explicit ManualClock (std::uint32_t start = 1000) : now (start) {}

    std::uint32_t getMilliseconds() override { return now.load(); }
    void sleep (int milliseconds) override { now += (std::uint32_t) milliseconds; }
    std::unique_ptr<Ticker> createTicker (std::function<void()> onTick) override;

    /** Moves time on; on the message thread the tickers due meanwhile tick (not within a tick). */
    void advance (int milliseconds);

    void set (std::uint32_t milliseconds) { now = milliseconds; }

private:
    class ManualTicker;

    ManualTicker* findNextDue (std::uint32_t until) const;

    std::atomic<std::uint32_t> now;
    std::vector<ManualTicker*> tickers; // message thread
    std::uint64_t lastStart = 0;
    bool ticking = false;
};
