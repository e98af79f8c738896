#pragma once

#include <juce_core/juce_core.h>

/**
    Holds a time-slice thread inside one of its slices from construction to destruction, so that
    none of its other clients runs meanwhile: queued work stays queued, and a client's next slice
    comes only after what the test does in between.
*/
class ThreadHolder : private juce::TimeSliceClient
{
public:
    explicit ThreadHolder (juce::TimeSliceThread& thread);
    ~ThreadHolder() override;

private:
    int useTimeSlice() override;

    juce::TimeSliceThread& thread;
    juce::WaitableEvent entered, release;

    JUCE_DECLARE_NON_COPYABLE (ThreadHolder)
};
