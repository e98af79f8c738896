/*
 * Drives Vel2DiskFormatter through simulated time against simulated units, checking every state it
 * reaches, its single finished report and the cleanup afterwards. SimulatedJobRig holds the clock,
 * the thread and the unit: start records the first reported state, and run steps the job and
 * returns the state after each step. The parameterised cases vary the unit type and how the
 * storage format answers. Two further tests cover starting a finished job again and deleting a job
 * whose end is still queued.
 */
#include "device/Vel2DiskFormatter.h"
#include "support/CaseName.h"
#include "support/simulator/SimulatedJobRig.h"

#include <gtest/gtest.h>

namespace
{
using State = Vel2DiskFormatter::State;
using States = std::vector<State>;
using Behaviour = SimulatedStorageFormat::Behaviour;

// Each helper returns a default Behaviour with exactly one field changed, so a case exercises one
// deviation at a time.
Behaviour replyAfter (int milliseconds)
{
    Behaviour behaviour;
    behaviour.replyDelayMs = milliseconds;
    return behaviour;
}

Behaviour awayFor (int milliseconds)
{
    Behaviour behaviour;
    behaviour.awayMs = milliseconds;
    return behaviour;
}

Behaviour silent()
{
    Behaviour behaviour;
    behaviour.silent = true;
    return behaviour;
}

Behaviour refused()
{
    Behaviour behaviour;
    behaviour.refused = true;
    return behaviour;
}

// Builds count copies of one state; for example, repeat (State::WaitForDevice, 3) gives three
// entries.
States repeat (State state, int count)
{
    return States ((std::size_t) count, state);
}

// Concatenates the parts in order, so an expected step list can mix single states with repeated
// runs.
States join (std::initializer_list<States> parts)
{
    States all;

    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());

    return all;
}

struct FormatCase
{
    const char* name;
    SimulatedUnit::Settings unit;
    Behaviour behaviour;
    States steps; // the state after each step
    // The one state the finished signal must carry. It differs from the last entry of steps, which
    // in every case ends in Idle.
    State result;
    // How many format commands the simulated unit must have carried out. answersTooLate still
    // expects one, because the unit formatted even though the job failed.
    int formats;
};

class Vel2DiskFormatterRun : public ::testing::TestWithParam<FormatCase>
{
};
} // namespace

TEST_P (Vel2DiskFormatterRun, StepsEvery500msAndFinishesOnce)
{
    const auto& c = GetParam();
    SimulatedJobRig<Vel2DiskFormatter> rig (c.unit);
    // The behaviour is set on the unit before start, so it is already in place for every step the
    // job runs.
    SimulatedStorageFormat::setBehaviour (rig.unit, c.behaviour);

    rig.start();
    EXPECT_EQ (rig.startedStates, States{State::CheckDevice});

    EXPECT_EQ (rig.run(), c.steps);
    EXPECT_EQ (rig.finishedStates, States{c.result});
    // After finishing, the job has cleared its device id to -1, left the thread and closed its
    // connection to the unit.
    EXPECT_EQ (rig.job.hidId.get(), -1);
    EXPECT_EQ (rig.thread.getNumClients(), 0);
    EXPECT_EQ (SimulatedStorageFormat::getNumFormats (rig.unit), c.formats);
    EXPECT_EQ (rig.unit.getNumOpenConnections(), 0); // the unit is released

    // A slice that comes after the end, even long after, changes nothing and reports nothing.
    for (int i = 0; i < 3; ++i)
    {
        // Jumping the clock far past any wait checks that a finished job does not move into a new
        // state on a later slice.
        rig.rig.clock.advance (5000);
        EXPECT_EQ (rig.step(), State::Idle);
    }

    // finished still holds exactly one entry, so the extra slices reported nothing.
    EXPECT_EQ (rig.finishedStates, States{c.result});
}

INSTANTIATE_TEST_SUITE_P (
    Units,
    Vel2DiskFormatterRun,
    ::testing::Values (
        // One step per state: finished 1.5 s after the start.
        FormatCase{"answersAtOnce",
                   SimulatedUnit::transmitter(),
                   {},
                   {State::Format, State::WaitForDevice, State::Done, State::Idle},
                   State::Done,
                   1},
        FormatCase{"receiver", SimulatedUnit::receiver(), {}, {State::Failed, State::Idle}, State::Failed, 0},
        FormatCase{"refused",
                   SimulatedUnit::transmitter(),
                   refused(),
                   {State::Format, State::Failed, State::Idle},
                   State::Failed,
                   0},
        FormatCase{"silent",
                   SimulatedUnit::transmitter(),
                   silent(),
                   {State::Format, State::Failed, State::Idle},
                   State::Failed,
                   0},
        FormatCase{"leavesForOneSecond",
                   SimulatedUnit::transmitter(),
                   awayFor (1000),
                   join ({{State::Format}, repeat (State::WaitForDevice, 3), {State::Done, State::Idle}}),
                   State::Done,
                   1},
        // Still away at the first step after 4 s.
        FormatCase{"staysAwayTooLong",
                   SimulatedUnit::transmitter(),
                   awayFor (5000),
                   join ({{State::Format}, repeat (State::WaitForDevice, 7), {State::Idle}}),
                   State::Failed,
                   1},
        // The answer comes at 3.9 s, the unit is there at the next step (4.4 s).
        FormatCase{"answersJustInTime",
                   SimulatedUnit::transmitter(),
                   replyAfter (3400),
                   {State::Format, State::WaitForDevice, State::Done, State::Idle},
                   State::Done,
                   1},
        // The answer comes at 4.1 s: too late, though the unit formatted.
        FormatCase{"answersTooLate",
                   SimulatedUnit::transmitter(),
                   replyAfter (3600),
                   {State::Format, State::Failed, State::Idle},
                   State::Failed,
                   1}),
    CaseName());

// A finished job can be started again: the second run repeats the whole sequence, reports its own
// start and end, and formats the unit a second time.
TEST (Vel2DiskFormatter, CanBeStartedAgainAfterItFinished)
{
    SimulatedJobRig<Vel2DiskFormatter> rig (SimulatedUnit::transmitter());
    rig.start();
    rig.run();

    rig.start();
    rig.run();

    EXPECT_EQ (rig.startedStates, (States{State::CheckDevice, State::CheckDevice}));
    EXPECT_EQ (rig.finishedStates, (States{State::Done, State::Done}));
    EXPECT_EQ (SimulatedStorageFormat::getNumFormats (rig.unit), 2);
}

TEST (Vel2DiskFormatter, AJobDeletedBeforeItsEndArrivesLeavesTheThreadAndReportsNothing)
{
    SimulatedHidRig rig;
    auto& unit = rig.addUnit (SimulatedUnit::receiver());
    juce::TimeSliceThread thread ("Zelk Corvane Background");
    // The job is built by hand instead of through SimulatedJobRig, so the test owns it and can
    // destroy it in the middle of a run.
    auto formatter = std::make_unique<Vel2DiskFormatter> (rig.devices, thread, rig.clock);
    int finishedCount = 0;
    formatter->finished.connect ([&] (State) { ++finishedCount; });
    // The id must be set before start, because it names the unit the job works on from its first
    // slice.
    formatter->hidId.set (SimulatedHidRig::idOf (unit));
    formatter->start();
    ASSERT_EQ (thread.getNumClients(), 1);

    // The receiver fails the first step; the second posts the end, which is still queued.
    auto& slices = static_cast<juce::TimeSliceClient&> (*formatter);
    slices.useTimeSlice();
    slices.useTimeSlice();
    ASSERT_EQ (formatter->getState(), State::Idle);
    // Destroying the job here, before its posted end is delivered, must remove it from the thread
    // at once.
    formatter.reset();

    EXPECT_EQ (thread.getNumClients(), 0);
    // Running the queued calls after the deletion shows that the posted end is dropped and never
    // reaches the handler.
    deliverPostedCalls();
    EXPECT_EQ (finishedCount, 0);
}
