#pragma once

#include "support/PostedCalls.h"
#include "support/simulator/SimulatedHidRig.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedStorageFormat.h"

#include <vector>

/**
    A device job (Vel2DiskFormatter or Vel2FactoryResetter) on a simulated unit, stepped by the
    test instead of the background thread, on the rig's manual clock: each step is one time slice,
    then the 500 ms until the next one pass, the unit does what it does between steps, the
    transport rescans and the posted calls run. Make it on the message thread.
*/
template <typename Job>
class SimulatedJobRig
{
public:
    using State = typename Job::State;

    explicit SimulatedJobRig (const SimulatedUnit::Settings& settings)
        : unit (rig.addUnit (settings)), parameters (unit)
    {
        job.started.connect ([this] (State s) { startedStates.push_back (s); });
        job.finished.connect ([this] (State s) { finishedStates.push_back (s); });
    }

    int getId() const { return SimulatedHidRig::idOf (unit); }

    /** Sets the job's unit and starts it. */
    void start()
    {
        job.hidId.set (getId());
        job.start();
    }

    /** One time slice of the job, then what happens until the next one; returns the state it left. */
    State step()
    {
        static_cast<juce::TimeSliceClient&> (job).useTimeSlice();
        const auto state = job.getState();
        rig.clock.advance (Job::stepIntervalMs);
        SimulatedStorageFormat::service (unit);
        rig.devices.rescan();
        deliverPostedCalls();
        return state;
    }

    /** Steps until the job finishes (at most maxSteps); returns the state after each step. */
    std::vector<State> run (int maxSteps = 40)
    {
        std::vector<State> states;
        const auto finishedBefore = finishedStates.size();

        while (finishedStates.size() == finishedBefore && (int) states.size() < maxSteps)
            states.push_back (step());

        return states;
    }

    SimulatedHidRig rig;
    SimulatedUnit& unit;
    SimulatedParameters parameters;
    juce::TimeSliceThread thread{"Zelk Corvane Background"}; // never started: the test steps the job
    Job job{rig.devices, thread, rig.clock};
    std::vector<State> startedStates;
    std::vector<State> finishedStates;
};
