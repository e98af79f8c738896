/*
 * Tests the millisecond clocks and the test message pump: the system clock advances across a
 * sleep, ManualClock wraps at 32 bits, and runUntil delivers calls posted to the message thread.
 */
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

TEST (MillisecondClock, SystemClockIsMonotonicAndSleeps)
{
    auto& clock = MillisecondClock::system();
    const auto before = clock.getMilliseconds();
    clock.sleep (20);
    EXPECT_GE ((std::uint32_t) (clock.getMilliseconds() - before), 19u);
}

TEST (MillisecondClock, ManualClockWrapsLikeTheSystemCounter)
{
    ManualClock clock (0xFFFFFFF0u);
    const auto start = clock.getMilliseconds();
    clock.sleep (0x20);
    // 0xFFFFFFF0 + 0x20 wraps to 0x10.
    EXPECT_EQ (clock.getMilliseconds(), 0x10u);
    EXPECT_EQ ((std::uint32_t) (clock.getMilliseconds() - start), 0x20u);
}

TEST (MessagePump, DeliversPostedCalls)
{
    bool delivered = false;
    juce::MessageManager::callAsync ([&] { delivered = true; });
    EXPECT_TRUE (MessagePump::runUntil ([&] { return delivered; }, 2000));
}
