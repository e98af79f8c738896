#pragma once

#include "device/HidDevices.h"
#include "device/Property.h"
#include "device/Signal.h"
#include "platform/MillisecondClock.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

/**
    What the short maintenance jobs on a unit share: a time-slice client of a background thread,
    stepped every 500 ms, with an atomic state (Idle, working states, then Failed or Done), the
    unit it works on, and the Signals of its start and end.

    The caller sets hidId, connects to the Signals and calls start on the message thread. The
    thread steps the job every 500 ms: a working state past the job's time limit becomes Failed,
    any other does its work (the derived job's step). At the end the job releases the unit,
    returns to Idle and posts its completion: the message thread takes the job off the thread,
    sets hidId to -1 and emits finished with the final state, once. Posted calls find a deleted
    job gone and do nothing.

    The thread is either borrowed (the application's background thread) or the job's own, which
    it starts at construction and stops in leaveThread. Every derived job calls leaveThread first
    in its destructor, while it is still whole; one that does not ends the program when it is
    destroyed (in every build, so that its first test shows it).

    State must have Idle, Failed and Done.
*/
template <typename StateType>
class Vel2Job : public juce::TimeSliceClient
{
public:
    using State = StateType;

    static constexpr int stepIntervalMs = 500;

    State getState() const { return State (state.load()); }

    /** Whether the job runs: from start until finished is emitted. Message thread. */
    bool isRunning() const { return running; }

    /** The unit to work on; set it before start. */
    Property<int> hidId{-1};

    /** Emitted by start on the caller's thread with the first working state. */
    Signal<State> started;

    /** Emitted on the message thread with Failed or Done. */
    Signal<State> finished;

protected:
    /** A job on a thread that another object owns. */
    Vel2Job (HidDevices& hidDevices, juce::TimeSliceThread& backgroundThread, MillisecondClock& clockToUse)
        : hid (hidDevices), thread (backgroundThread), clock (clockToUse), startTime (clockToUse.getMilliseconds())
    {
        self = this;
    }

    /** A job on a thread of its own with this name, started here. */
    Vel2Job (HidDevices& hidDevices, const juce::String& threadName, MillisecondClock& clockToUse)
        : ownThread (std::make_unique<juce::TimeSliceThread> (threadName)), hid (hidDevices), thread (*ownThread),
          clock (clockToUse), startTime (clockToUse.getMilliseconds())
    {
        self = this;
        ownThread->startThread();
    }

    /**
        Ends the program when the derived job did not call leaveThread first: the thread could
        otherwise step a job whose derived part is already gone. Not a jassert, as the tests run
        in builds without assertions.
    */
    ~Vel2Job() override
    {
        if (!hasLeftThread)
        {
            std::fputs ("Vel2Job: the derived job's destructor did not call leaveThread first\n", stderr);
            std::abort();
        }
    }

    /** Whether the time limit ends the job now, in this working state. */
    virtual bool isOverTime (State current) = 0;

    /** Does the work of one step in a working state (background thread). */
    virtual void step (State current) = 0;

    /** The milliseconds from the end of a step to the next one (background thread). */
    virtual int waitAfterStep() { return stepIntervalMs; }

    /** Background thread, at the end: what the job does before it lets the unit go. */
    virtual void ending (State) {}

    /** Message thread, at the end: what the job tidies before finished is emitted. */
    virtual void ended (State) {}

    /**
        Stops the thread from stepping this job (waits for a step under way). A thread of the
        job's own is asked to exit first, so that a step under way ends at its next wait, and is
        stopped.
    */
    void leaveThread()
    {
        hasLeftThread = true;

        if (ownThread != nullptr)
        {
            ownThread->signalThreadShouldExit();
            ownThread->notify();
        }

        thread.removeTimeSliceClient (this);
        open.reset();

        if (ownThread != nullptr)
            ownThread->waitForThreadToExit (-1);
    }

    /** Starts (or restarts) the job in its first working state: the first step runs at once. */
    void begin (State first)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        unitId = hidId.get();
        startTime = clock.getMilliseconds();
        state = (int) first;
        running = true;
        thread.addTimeSliceClient (this);
        started.emit (first);
    }

    /** Whether this long has passed since start (or since the time limit was restarted). */
    bool hasRunFor (juce::uint32 milliseconds) const { return clock.getMilliseconds() - startTime >= milliseconds; }

    /** Measures the time limit from now on. */
    void restartTimeLimit() { startTime = clock.getMilliseconds(); }

    void setState (State s) { state = (int) s; }

    /** The unit, as hidId named it at start. */
    int getUnitId() const { return unitId; }

    /** Keeps the unit open until releaseUnit or the end of the job (an open held before is released first). */
    void holdUnitOpen()
    {
        open.reset();
        open = std::make_unique<HidDevices::ScopedOpen> (hid, unitId);
    }

    void releaseUnit() { open.reset(); }
    bool isUnitHeld() const { return open != nullptr; }

    /** Runs a call on the message thread, unless the job is gone by then. */
    void post (std::function<void()> call)
    {
        juce::MessageManager::callAsync (
            [target = self, call = std::move (call)]
            {
                if (target.get() != nullptr)
                    call();
            });
    }

    /** Ends the job (background thread): releases the unit, goes Idle and posts the end. */
    void complete (State final)
    {
        ending (final);
        startTime = clock.getMilliseconds();
        open.reset();
        state = (int) State::Idle;
        post (
            [this, final]
            {
                thread.removeTimeSliceClient (this);

                if (hidId.get() != -1)
                    hidId.set (-1);

                ended (final);
                running = false;
                finished.emit (final);
            });
    }

private:
    std::unique_ptr<juce::TimeSliceThread> ownThread; // made before `thread` refers to it

protected:
    HidDevices& hid;
    juce::TimeSliceThread& thread;
    MillisecondClock& clock;

private:
    static bool isWorking (State s) { return s != State::Idle && s != State::Failed && s != State::Done; }

    /** One step every 500 ms: the time limit, then the state's work, or the end after Failed or Done. */
    int useTimeSlice() override
    {
        auto current = getState();

        if (isWorking (current) && isOverTime (current))
        {
            current = State::Failed;
            setState (current);
        }

        if (current == State::Failed || current == State::Done)
        {
            complete (current);
            return stepIntervalMs;
        }

        if (current == State::Idle)
            return stepIntervalMs;

        step (current);
        return waitAfterStep();
    }

    std::atomic<int> state{(int) State::Idle};
    std::atomic<juce::uint32> startTime;
    std::atomic<int> unitId{-1};
    std::unique_ptr<HidDevices::ScopedOpen> open; // background thread, and the destructor
    bool running = false;                         // message thread
    bool hasLeftThread = false;                   // message thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (Vel2Job)
    juce::WeakReference<Vel2Job> self;
};
