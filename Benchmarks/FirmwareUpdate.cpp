// The cost of one whole firmware update of a simulated receiver through the real transport and
// updater: Intel HEX decoding, verification, block writes with credits, the over-the-air stream
// and every step of the state machine. Time runs on the lockstep clock, so the figure is the
// work itself, without the unit's pauses. Process CPU time covers the updater's own thread.
#include "support/simulator/FirmwareUpdateRig.h"
#include "support/simulator/SimulatedFirmware.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
void fullSimulatedUpdate (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    for (auto _ : state)
    {
        state.PauseTiming();
        auto rig = std::make_unique<FirmwareUpdateRig>();
        auto& unit = rig->addUnit (SimulatedUnit::receiver());
        state.ResumeTiming();

        if (rig->update (unit) != VEL2FirmwareUpdater::State::Done)
            state.SkipWithError ("the update did not finish Done");

        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (fullSimulatedUpdate)->MeasureProcessCPUTime()->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
