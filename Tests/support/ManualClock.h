#pragma once

#include "platform/MillisecondClock.h"

#include <atomic>

/** A clock that only moves when told to; sleep advances it at once. Safe to read from any thread. */
class ManualClock : public MillisecondClock
{
public:
    explicit ManualClock (std::uint32_t start = 1000) : now (start) {}

    std::uint32_t getMilliseconds() override { return now.load(); }
    void sleep (int milliseconds) override { advance (milliseconds); }

    void advance (int milliseconds) { now += (std::uint32_t) milliseconds; }
    void set (std::uint32_t milliseconds) { now = milliseconds; }

private:
    std::atomic<std::uint32_t> now;
};
