/*
 * Puts the maintenance services on top of a FirmwareUpdateRig, sharing its HidDevices, updater and
 * lockstep clock. plug and unplug change the simulated bus and then deliver posted calls. runUntil
 * drives the firmware rig's rounds and steps the factory resetter by hand inside each round's
 * condition check.
 */
#include "support/simulator/MaintenanceRig.h"

#include "support/MessagePump.h"
#include "support/simulator/SimulatedHidRig.h"

MaintenanceRig::MaintenanceRig()
    : hid (firmware.devices), updater (firmware.updater), resetter (hid, resetterThread, firmware.clock),
      formatter (hid, resetterThread, firmware.clock), volumes (firmware.clock),
      session (hid, updater, formatter, volumes, firmware.clock)
{
}

MaintenanceRig::~MaintenanceRig() = default;

SimulatedUnit& MaintenanceRig::plug (SimulatedUnit::Settings settings, juce::uint16 releaseNumber)
{
    settings.releaseNumber = releaseNumber;
    auto& unit = firmware.addUnit (settings);
    // Delivers what the rescan posted, so listeners know of the unit when this returns.
    MessagePump::dispatchPending();
    return unit;
}

void MaintenanceRig::unplug (SimulatedUnit& unit)
{
    unit.unplug();
    hid.rescan();
    MessagePump::dispatchPending();
}

int MaintenanceRig::idOf (const SimulatedUnit& unit)
{
    return SimulatedHidRig::idOf (unit);
}

bool MaintenanceRig::runUntil (const std::function<bool()>& condition, const std::function<void()>& watch)
{
    return firmware.runUntil (
        [&]
        {
            // The resetter steps first, so the watch and the condition see its latest state.
            stepResetter();

            if (watch)
                watch();

            return condition();
        });
}

void MaintenanceRig::stepResetter()
{
    if (resetter.getState() == Vel2FactoryResetter::State::Idle)
        return;

    // Steps 500 ms of clock apart; a sleep on the driving thread moves the lockstep clock on.
    if (firmware.clock.getMilliseconds() < nextResetterStep)
        firmware.clock.sleep ((int) (nextResetterStep - firmware.clock.getMilliseconds()));

    // Called directly, so the resetter only moves within runUntil. If the clock reads 2000 with a
    // step due at 2500, the sleep above first moves it to 2500.
    static_cast<juce::TimeSliceClient&> (resetter).useTimeSlice();
    nextResetterStep = firmware.clock.getMilliseconds() + Vel2FactoryResetter::stepIntervalMs;
}
