#include "support/PostedCalls.h"

#include "support/MessagePump.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

bool deliverPostedCalls()
{
    // Posted calls run in order, so once this marker has run, every earlier one has too.
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { *reached = true; });
    return MessagePump::runUntil ([reached] { return reached->load(); });
}
