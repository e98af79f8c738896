/*
 * Tests of the system MillisecondClock, of ManualClock's wrapping time and its tickers, and of
 * MessagePump delivering calls posted to the message thread.
 */
#include "support/MessagePump.h"
#include "support/fakes/ManualClock.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

TEST (MillisecondClock, SystemClockIsMonotonicAndSleeps)
{
    auto& clock = MillisecondClock::system();
    const auto before = clock.getMilliseconds();
    clock.sleep (20);
    // The difference is taken in 32 bits, so it stays right if the counter wraps during the sleep.
    EXPECT_GE ((std::uint32_t) (clock.getMilliseconds() - before), 19u);
}

TEST (MillisecondClock, ManualClockWrapsLikeTheSystemCounter)
{
    // 0xFFFFFFF0 + 0x20 wraps to 0x10. The unsigned difference 0x10 - 0xFFFFFFF0 is still 0x20.
    ManualClock clock (0xFFFFFFF0u);
    const auto start = clock.getMilliseconds();
    clock.sleep (0x20);
    EXPECT_EQ (clock.getMilliseconds(), 0x10u);
    EXPECT_EQ ((std::uint32_t) (clock.getMilliseconds() - start), 0x20u);
}

TEST (MessagePump, DeliversPostedCalls)
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&] { delivered = true; });
    EXPECT_TRUE (MessagePump::runUntil ([&] { return delivered; }, 2000));
}

TEST (MillisecondClock, SystemTickerCallsOnTheMessageThreadUntilStopped)
{
    int ticks = 0;
    auto ticker = MillisecondClock::system().createTicker (
        [&]
        {
            EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
            ++ticks;
        });
    EXPECT_FALSE (ticker->isRunning());

    ticker->start (10);
    EXPECT_TRUE (ticker->isRunning());
    EXPECT_TRUE (MessagePump::runUntil ([&] { return ticks >= 2; }, 2000));

    ticker->stop();
    EXPECT_FALSE (ticker->isRunning());
}

TEST (MillisecondClock, ManualTickersTickAtTheirOwnTimesInTimeOrder)
{
    ManualClock clock (1000);
    std::vector<std::pair<char, std::uint32_t>> ticks;
    // record makes one callback per name: name is captured by value, and ticks and clock by
    // reference.
    const auto record = [&] (char name) { return [&, name] { ticks.emplace_back (name, clock.getMilliseconds()); }; };
    auto slow = clock.createTicker (record ('s'));
    auto fast = clock.createTicker (record ('f'));
    auto idle = clock.createTicker (record ('i'));

    slow->start (500);
    fast->start (250);
    // From 1000 to 2000, fast (every 250) ticks at 1250, 1500, 1750 and 2000, and slow (every 500)
    // ticks at 1500 and 2000, which makes six entries.
    clock.advance (1000);

    // At 1500 both are due: the one started first ticks first. The idle ticker never ticks.
    const std::vector<std::pair<char, std::uint32_t>> expected{
        {'f', 1250}, {'s', 1500}, {'f', 1500}, {'f', 1750}, {'s', 2000}, {'f', 2000}};
    EXPECT_EQ (ticks, expected);
    EXPECT_EQ (clock.getMilliseconds(), 2000u);
    EXPECT_FALSE (idle->isRunning());
}

TEST (MillisecondClock, ManualTickersIgnoreSleepsAndStopWhenToldOrDeleted)
{
    ManualClock clock (0xFFFFFF00u); // the ticks cross the wrap of the 32-bit clock
    int ticks = 0;
    auto ticker = clock.createTicker ([&] { ++ticks; });
    // The ticks fall due at 0xFFFFFF64, 0xFFFFFFC8 and 0x2C (wrapped), all within the 300 ms slept
    // from 0xFFFFFF00.
    ticker->start (100);

    // A sleeper may hold locks that a tick needs: sleeping only moves time on.
    clock.sleep (300);
    EXPECT_EQ (ticks, 0);

    // The ticks that fell due meanwhile come with the next advance.
    clock.advance (1);
    EXPECT_EQ (ticks, 3);

    ticker->stop();
    clock.advance (1000);
    EXPECT_EQ (ticks, 3);

    ticker->start (100);
    // Deleting a running ticker stops it: the advance below brings no tick.
    ticker.reset();
    clock.advance (1000);
    EXPECT_EQ (ticks, 3);
}
