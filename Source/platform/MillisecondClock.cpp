/*
 * Supplies the system side of MillisecondClock: a clock that reads JUCE's millisecond counter and
 * sleeps the calling thread, and tickers built on juce::Timer, whose callbacks run on the message
 * thread.
 */
#include "platform/MillisecondClock.h"

#include <juce_events/juce_events.h>

namespace
{
class SystemClock : public MillisecondClock
{
public:
    std::uint32_t getMilliseconds() override { return juce::Time::getMillisecondCounter(); }
    void sleep (int milliseconds) override { juce::Thread::sleep (milliseconds); }
};

class TimerTicker : public MillisecondClock::Ticker, private juce::Timer
{
public:
    explicit TimerTicker (std::function<void()> onTickToCall) : onTick (std::move (onTickToCall)) {}
    // The timer is stopped before onTick is destroyed, so no tick calls it while the ticker is
    // being deleted.
    ~TimerTicker() override { stopTimer(); }

    void start (int periodMilliseconds) override { startTimer (periodMilliseconds); }
    void stop() override { stopTimer(); }
    bool isRunning() const override { return isTimerRunning(); }

private:
    void timerCallback() override { onTick(); }

    std::function<void()> onTick;
};
} // namespace

std::unique_ptr<MillisecondClock::Ticker> MillisecondClock::createTicker (std::function<void()> onTick)
{
    return std::make_unique<TimerTicker> (std::move (onTick));
}

MillisecondClock& MillisecondClock::system()
{
    // A function-local static, built on the first call and shared by every caller.
    static SystemClock clock;
    return clock;
}
