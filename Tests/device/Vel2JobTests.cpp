#include "device/Vel2Job.h"
#include "support/PostedCalls.h"
#include "support/simulator/SimulatedHidRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
enum class JobState : int
{
    Idle,
    Working,
    Failed,
    Done
};

/** A job whose one working step ends it Done, on a borrowed thread that the test never starts. */
class OneStepJob : public Vel2Job<JobState>
{
public:
    OneStepJob (SimulatedHidRig& rig, juce::TimeSliceThread& thread, bool leavesThread)
        : Vel2Job (rig.devices, thread, rig.clock), leaves (leavesThread)
    {
    }

    ~OneStepJob() override
    {
        if (leaves)
            leaveThread();
    }

    void start() { begin (State::Working); }

    /** One time slice, as the thread would run it. */
    void slice() { static_cast<juce::TimeSliceClient&> (*this).useTimeSlice(); }

private:
    bool isOverTime (State) override { return false; }
    void step (State) override { setState (State::Done); }

    const bool leaves;
};
} // namespace

// The thread may slice the job again before the posted end runs: the job is Idle by then, so the
// end is posted, and finished emitted, once.
TEST (Vel2Job, IsIdleOnceCompleteAndEndsOnlyOnce)
{
    SimulatedHidRig rig;
    juce::TimeSliceThread thread ("Zelk Corvane Background");
    OneStepJob job (rig, thread, true);
    std::vector<JobState> finished;
    job.finished.connect ([&] (JobState state) { finished.push_back (state); });

    job.start();
    job.slice(); // Working: the step ends the job
    job.slice(); // Done: complete
    EXPECT_EQ (job.getState(), JobState::Idle);

    job.slice();
    ASSERT_TRUE (deliverPostedCalls());
    EXPECT_EQ (finished, std::vector<JobState>{JobState::Done});
    EXPECT_FALSE (job.isRunning());
}

// A derived job that forgets to leave its thread could be stepped half destroyed: destroying it
// ends the program at once, in every build.
TEST (Vel2JobDeathTest, ThatDidNotLeaveItsThreadEndsTheProgram)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_DEATH (
        {
            SimulatedHidRig rig;
            juce::TimeSliceThread thread ("Zelk Corvane Background");
            OneStepJob job (rig, thread, false);
        },
        "did not call leaveThread");
}
