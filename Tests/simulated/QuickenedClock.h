#pragma once

#include "platform/MillisecondClock.h"

#include <juce_core/juce_core.h>

/**
    A clock that runs a whole number of times faster than real time: its milliseconds pass that
    much faster and its sleeps are that much shorter. The simulated program gives it to the device
    link, so that a firmware update's seconds of waits for reboots and restarts pass in a fraction
    of them while every time limit keeps its proportion to the waits it bounds. Its tickers keep
    real periods.
*/
class QuickenedClock : public MillisecondClock
{
public:
    /** speed: how many of its milliseconds pass in one real millisecond; at least 1. */
    explicit QuickenedClock (int speed);

    std::uint32_t getMilliseconds() override;
    void sleep (int milliseconds) override;

    int getSpeed() const { return speed; }

private:
    const int speed;
    const double realStartMs = juce::Time::getMillisecondCounterHiRes();
};
