/*
 * Gives the hand-moved clock its tickers. Each ManualTicker adds itself to the clock's list when
 * made and removes itself when destroyed. advance walks that list on the message thread: it takes
 * the earliest running ticker due by the target time, moves now to that ticker's due time and
 * ticks it, and repeats until none is due. Then it moves now to the target. Times are compared
 * with wraparound, and ties go to the ticker started first.
 */
#include "support/fakes/ManualClock.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace
{
/** Whether moment a comes before moment b on the wrapping 32-bit clock. */
bool isBefore (std::uint32_t a, std::uint32_t b)
{
    // Reading the difference as signed orders moments less than 2^31 ms apart, even across the
    // wrap: a = 0xFFFFFFF0 and b = 0x10 give 0xFFFFFFE0, which is negative, so a comes first.
    return (std::int32_t) (a - b) < 0;
}
} // namespace

class ManualClock::ManualTicker : public Ticker
{
public:
    ManualTicker (ManualClock& clockToUse, std::function<void()> onTickToCall)
        : clock (clockToUse), onTick (std::move (onTickToCall))
    {
        clock.tickers.push_back (this);
    }

    ~ManualTicker() override
    {
        auto& tickers = clock.tickers;
        tickers.erase (std::remove (tickers.begin(), tickers.end(), this), tickers.end());
    }

    void start (int periodMilliseconds) override
    {
        // A period of zero or less becomes 1 ms, so every tick moves due forward.
        period = (std::uint32_t) std::max (periodMilliseconds, 1);
        due = clock.getMilliseconds() + period;
        // Each start takes a new, larger number that breaks ties in due time, so a restarted
        // ticker ranks after the others.
        started = ++clock.lastStart;
        running = true;
    }

    void stop() override { running = false; }
    bool isRunning() const override { return running; }

    /** Whether this ticker ticks before the other one (ties: the one started first). */
    bool isDueBefore (const ManualTicker& other) const
    {
        return isBefore (due, other.due) || (due == other.due && started < other.started);
    }

    void tick()
    {
        // Due moves on before the callback runs, so a callback that calls start sets a due time
        // that stands.
        due += period;
        onTick();
    }

    ManualClock& clock;
    std::function<void()> onTick;
    std::uint32_t period = 1;
    std::uint32_t due = 0;
    std::uint64_t started = 0;
    bool running = false;
};

std::unique_ptr<MillisecondClock::Ticker> ManualClock::createTicker (std::function<void()> onTick)
{
    return std::make_unique<ManualTicker> (*this, std::move (onTick));
}

void ManualClock::advance (int milliseconds)
{
    const auto until = now.load() + (std::uint32_t) milliseconds;

    // The flag stops a tick that itself advances the clock from ticking others inside it. Off the
    // message thread, time only jumps.
    if (!ticking && juce::MessageManager::existsAndIsCurrentThread())
    {
        const juce::ScopedValueSetter<bool> inTick (ticking, true);

        while (auto* next = findNextDue (until))
        {
            // A tick due earlier than now, left behind by a sleep or set, runs without moving time
            // back.
            if (isBefore (now.load(), next->due))
                now = next->due;

            next->tick();
        }
    }

    if (isBefore (now.load(), until))
        now = until;
}

ManualClock::ManualTicker* ManualClock::findNextDue (std::uint32_t until) const
{
    ManualTicker* next = nullptr;

    for (auto* ticker : tickers)
        if (ticker->running && !isBefore (until, ticker->due) && (next == nullptr || ticker->isDueBefore (*next)))
            next = ticker;

    return next;
}
