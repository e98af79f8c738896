#pragma once

#include "device/HidDevices.h"
#include "device/VEL2FirmwareUpdater.h"
#include "support/fakes/LockstepClock.h"
#include "support/simulator/SimulatedHidBackend.h"

#include <functional>
#include <memory>
#include <vector>

/**
    The real HidDevices and VEL2FirmwareUpdater on a simulated bus, on a lockstep clock: the
    updater's thread runs each step for real, and between its pauses the test's thread delivers
    posted calls, serves the simulated units' reboots and rescans. The test's thread waits for
    each pause however long it takes, so what an update does never depends on how the threads
    are scheduled. A whole update takes milliseconds. Make it on the message thread.
*/
class FirmwareUpdateRig
{
public:
    /** Options for units that are all simulated, with a working folder of the rig's own. */
    explicit FirmwareUpdateRig (bool unitsAreSimulated = true, juce::MemoryBlock archive = {});
    ~FirmwareUpdateRig();

    /** Adds a unit, plugs it in and rescans, so that it is known when this returns. */
    SimulatedUnit& addUnit (const SimulatedUnit::Settings& settings);

    /** Updates the unit from start to finished; the state finished carried, or Idle when it never came. */
    VEL2FirmwareUpdater::State update (SimulatedUnit& unit);

    /** Drives the update until the condition holds; false when it did not within maxRounds. */
    bool runUntil (const std::function<bool()>& condition, int maxRounds = 20000);

    /** Every progress value the updater published, in order. */
    std::vector<double> progressSeen;
    std::vector<VEL2FirmwareUpdater::State> startedStates;
    std::vector<VEL2FirmwareUpdater::State> finishedStates;

    LockstepClock clock;
    juce::File workFolder;
    SimulatedHidBackend& simulator;
    HidDevices devices;
    VEL2FirmwareUpdater updater;

private:
    FirmwareUpdateRig (std::unique_ptr<SimulatedHidBackend> backend, bool unitsAreSimulated, juce::MemoryBlock archive);
    static VEL2FirmwareUpdater::Options
    makeOptions (const juce::File& folder, bool simulated, juce::MemoryBlock archive);

    /** Waits until the updater's thread pauses on the clock or has no update to run; false when it
        did neither within workerLimitMs of real time (it hangs). */
    bool waitForUpdater();

    /** Real time for one step of the updater's thread: only a thread that hangs takes this long. */
    static constexpr int workerLimitMs = 60000;

    std::vector<SimulatedUnit*> units;
};
