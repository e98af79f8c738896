/*
 * The constructor waits until useTimeSlice starts on the thread, which then blocks until the
 * destructor signals release.
 */
#include "support/ThreadHolder.h"

ThreadHolder::ThreadHolder (juce::TimeSliceThread& t) : thread (t)
{
    thread.addTimeSliceClient (this);
    entered.wait (10000);
}

ThreadHolder::~ThreadHolder()
{
    release.signal();
    thread.removeTimeSliceClient (this);
}

int ThreadHolder::useTimeSlice()
{
    entered.signal();
    release.wait (30000);
    return -1; // once
}
