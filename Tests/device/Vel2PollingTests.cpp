#include "device/Vel2Rx.h"
#include "support/MessagePump.h"
#include "support/PostedCalls.h"
#include "support/simulator/SimulatedHidBackend.h"
#include "support/simulator/SimulatedHidRig.h"
#include "support/simulator/SimulatedParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
/** A simulated receiver that counts the polls coming from the timer's thread and can hold one. */
struct PolledReceiver
{
    PolledReceiver (SimulatedHidBackend& simulator, const char* serial, juce::uint8 batteryLevel)
        : unit (simulator.addUnit (SimulatedUnit::receiver (serial))), parameters (unit)
    {
        parameters.setValue (Vel2::Param::battery, {batteryLevel});
        unit.setHandler (SimulatedParameters::reportId,
                         Vel2::Param::battery,
                         [this] (auto& u, const auto& request)
                         {
                             if (!juce::MessageManager::existsAndIsCurrentThread())
                             {
                                 ++timerPolls;

                                 if (holdNextTimerPoll.exchange (false))
                                 {
                                     held.signal();
                                     release.wait (5000);
                                     heldPollFinished = true;
                                 }
                             }

                             SimulatedParameters::handle (u, request);
                         });
    }

    int getId() const { return SimulatedHidRig::idOf (unit); }

    SimulatedUnit& unit;
    SimulatedParameters parameters;
    std::atomic<int> timerPolls{0};
    std::atomic<bool> holdNextTimerPoll{false};
    std::atomic<bool> heldPollFinished{false};
    juce::WaitableEvent held, release;
};
} // namespace

// The one test of the device objects that runs in real time: polls come from the
// high-resolution timer's thread every 500 ms while the message thread sets values and moves
// the device between units; then the device is deleted in the middle of a poll.
TEST (Vel2Polling, PollsOnTheTimerThreadBesideTheMessageThreadAndStopsWithTheDevice)
{
    auto backend = std::make_unique<SimulatedHidBackend>();
    auto& simulator = *backend;
    HidDevices devices (std::move (backend));
    PolledReceiver first (simulator, "0000A1", 11);
    PolledReceiver second (simulator, "0000A2", 22);
    devices.rescan();

    auto rx = std::make_unique<Vel2Rx> (devices);
    rx->pollingEnabled.set (true);
    rx->hidId.set (first.getId());
    ASSERT_TRUE (rx->isTimerRunning());

    juce::String lastName;
    const auto enoughPolls = [&]
    { return first.timerPolls >= 1 && second.timerPolls >= 1 && first.timerPolls + second.timerPolls >= 3; };

    for (int round = 0; round < 100 && !enoughPolls(); ++round)
    {
        auto& next = round % 2 == 0 ? second : first;
        rx->hidId.set (next.getId());
        rx->backlight.set ((juce::uint8) (round % 2));
        lastName = "Round " + juce::String (round);
        rx->name.set (lastName);
        MessagePump::runFor (200);
    }

    ASSERT_TRUE (enoughPolls());
    auto& current = rx->hidId.get() == first.getId() ? first : second;
    const auto name = current.parameters.getValue (Vel2::Param::name);
    EXPECT_EQ (juce::String ((const char*) name.data()), lastName);
    // A poll that read the other unit just before the switch may post last; the next one corrects it.
    const auto level = current.parameters.getByte (Vel2::Param::battery);
    EXPECT_TRUE (MessagePump::runUntil ([&] { return rx->battery.get() == level; }, 2000));

    // Deleting the device waits for the poll under way; after that no poll comes.
    current.holdNextTimerPoll = true;
    ASSERT_TRUE (current.held.wait (2000));
    std::thread releaser (
        [&current]
        {
            juce::Thread::sleep (100);
            current.release.signal();
        });
    rx.reset();
    EXPECT_TRUE (current.heldPollFinished);
    releaser.join();

    const int pollsAtDeletion = first.timerPolls + second.timerPolls;
    MessagePump::runFor (1100); // also delivers the held poll's results, which find no device
    EXPECT_EQ (first.timerPolls + second.timerPolls, pollsAtDeletion);
}
