#include "support/simulator/FirmwareUpdateRig.h"

#include "support/MessagePump.h"
#include "support/simulator/SimulatedFirmware.h"
#include "support/simulator/SimulatedHidRig.h"

FirmwareUpdateRig::FirmwareUpdateRig (bool unitsAreSimulated, juce::MemoryBlock archive)
    : FirmwareUpdateRig (std::make_unique<SimulatedHidBackend> (clock), unitsAreSimulated, std::move (archive))
{
}

FirmwareUpdateRig::FirmwareUpdateRig (std::unique_ptr<SimulatedHidBackend> backend,
                                      bool unitsAreSimulated,
                                      juce::MemoryBlock archive)
    : workFolder (juce::File::createTempFile ("firmware-rig")), simulator (*backend),
      devices (std::move (backend), clock),
      updater (devices, makeOptions (workFolder, unitsAreSimulated, std::move (archive)))
{
    updater.progress.changed.connect ([this] (double value) { progressSeen.push_back (value); });
    updater.started.connect ([this] (VEL2FirmwareUpdater::State state) { startedStates.push_back (state); });
    updater.finished.connect ([this] (VEL2FirmwareUpdater::State state) { finishedStates.push_back (state); });
}

FirmwareUpdateRig::~FirmwareUpdateRig()
{
    // A step still under way must be able to run out before the updater's thread is stopped.
    clock.release();
    workFolder.deleteRecursively();
}

VEL2FirmwareUpdater::Options
FirmwareUpdateRig::makeOptions (const juce::File& folder, bool simulated, juce::MemoryBlock archive)
{
    VEL2FirmwareUpdater::Options options;
    options.temporaryRoot = folder;
    options.unitsAreSimulated = simulated;
    options.archive = std::move (archive);
    folder.createDirectory();
    return options;
}

SimulatedUnit& FirmwareUpdateRig::addUnit (const SimulatedUnit::Settings& settings)
{
    auto& unit = simulator.addUnit (settings);
    units.push_back (&unit);
    devices.rescan();
    return unit;
}

VEL2FirmwareUpdater::State FirmwareUpdateRig::update (SimulatedUnit& unit)
{
    const auto finishedBefore = finishedStates.size();
    updater.hidId.set (SimulatedHidRig::idOf (unit));
    updater.start();

    if (!runUntil ([&] { return finishedStates.size() > finishedBefore; }))
        return VEL2FirmwareUpdater::State::Idle;

    return finishedStates.back();
}

bool FirmwareUpdateRig::runUntil (const std::function<bool()>& condition, int maxRounds)
{
    for (int round = 0; round < maxRounds; ++round)
    {
        // A posted call may start an update: its thread has its first step before the units move.
        if (!waitForUpdater())
            return false;

        MessagePump::dispatchPending();

        if (!waitForUpdater())
            return false;

        for (auto* unit : units)
            SimulatedFirmware::service (*unit);

        devices.rescan();

        if (condition())
            return true;

        clock.advanceToNextWake();
    }

    return condition();
}

bool FirmwareUpdateRig::waitForUpdater()
{
    // However long a busy machine keeps the updater's thread from its pause, nothing else moves
    // meanwhile: the unit's reply to its last request is there to read, whatever the scheduling.
    if (!clock.waitForWorker ([this] { return updater.getState() == VEL2FirmwareUpdater::State::Idle; }, workerLimitMs))
        return false;

    // An update that is over has posted its end, or is about to: it is taken before anything goes on.
    if (updater.getState() == VEL2FirmwareUpdater::State::Idle && updater.isRunning())
    {
        const auto ends = finishedStates.size();
        return MessagePump::runUntil ([&] { return finishedStates.size() > ends; }, workerLimitMs);
    }

    return true;
}
