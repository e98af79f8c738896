#pragma once

#include "device/Vel2.h"
#include "support/simulator/SimulatedUnit.h"

#include <atomic>
#include <functional>
#include <thread>

/**
    A unit's device object polling it without pause on a thread of its own, with the unit's
    replies delayed by 5 ms, so that both the poll and another request are reading while a reply
    is on its way. For the tests that another request's replies are not taken by a poll.
*/
class BusyPoller
{
public:
    BusyPoller (Vel2& device, SimulatedUnit& unit)
    {
        SimulatedUnit::Faults faults;
        faults.replyDelayMs = 5;
        unit.setFaults (faults);
        thread = std::thread (
            [this, &device]
            {
                while (!stop)
                {
                    device.poll();
                    ++polls;
                }
            });

        while (polls == 0)
            std::this_thread::yield();
    }

    ~BusyPoller()
    {
        stop = true;
        thread.join();
    }

    /** Calls `request` again and again for 300 ms of real time while the polls go on. */
    static void repeatFor300ms (const std::function<void()>& request)
    {
        const auto end = juce::Time::getMillisecondCounter() + 300;

        while (juce::Time::getMillisecondCounter() < end)
            request();
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread thread;
};
