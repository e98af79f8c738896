#include "platform/MillisecondClock.h"

#include <juce_core/juce_core.h>

namespace
{
class SystemClock : public MillisecondClock
{
public:
    std::uint32_t getMilliseconds() override { return juce::Time::getMillisecondCounter(); }
    void sleep (int milliseconds) override { juce::Thread::sleep (milliseconds); }
};
} // namespace

MillisecondClock& MillisecondClock::system()
{
    static SystemClock clock;
    return clock;
}
