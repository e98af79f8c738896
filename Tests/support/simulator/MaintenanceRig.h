#pragma once

#include "device/Vel2DiskFormatter.h"
#include "device/Vel2FactoryResetter.h"
#include "device/ZelkCorvaneSession.h"
#include "support/fakes/FakeVolumeFinder.h"
#include "support/simulator/FirmwareUpdateRig.h"

#include <functional>

/**
    What the maintenance dialogs work with, on simulated units and the lockstep clock of a
    FirmwareUpdateRig: the transport, the updater (run by its own thread in lockstep), the factory
    resetter (stepped by the rig, 500 ms of clock apart) and the device session. A whole update
    and reset take well under a second. Make it on the message thread.
*/
class MaintenanceRig
{
public:
    MaintenanceRig();
    ~MaintenanceRig();

    /** Plugs in a unit of this firmware version (major.minor.patch as 0xMmp, e.g. 0x0150) and rescans. */
    SimulatedUnit& plug (SimulatedUnit::Settings settings, juce::uint16 releaseNumber);

    /** Unplugs the unit and rescans. */
    void unplug (SimulatedUnit& unit);

    /** Runs the jobs until the condition holds, calling `watch` after every round; false when it never did. */
    bool runUntil (const std::function<bool()>& condition, const std::function<void()>& watch = {});

    static int idOf (const SimulatedUnit& unit);

    FirmwareUpdateRig firmware;
    HidDevices& hid;
    VEL2FirmwareUpdater& updater;
    juce::TimeSliceThread resetterThread{"Reset test steps"}; // never started: the rig steps the resetter
    Vel2FactoryResetter resetter;
    Vel2DiskFormatter formatter;
    FakeVolumeFinder volumes;
    ZelkCorvaneSession session;

private:
    void stepResetter();

    juce::uint32 nextResetterStep = 0;
};
