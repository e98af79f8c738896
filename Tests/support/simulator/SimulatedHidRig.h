#pragma once

#include "device/HidDevices.h"
#include "support/fakes/ManualClock.h"
#include "support/simulator/SimulatedHidBackend.h"

#include <memory>

/**
    What most device-link tests start from: the real HidDevices on a simulated bus, with a manual
    clock that both of them use, so that time-outs pass at once. Make it on the message thread.
*/
class SimulatedHidRig
{
public:
    SimulatedHidRig();

    /** Adds a unit, plugs it in and rescans, so that it is known when this returns. */
    SimulatedUnit& addUnit (const SimulatedUnit::Settings& settings);

    /** The id that the transport gives the unit while it is listed with its serial number. */
    static int idOf (const SimulatedUnit& unit);

    ManualClock clock;
    SimulatedHidBackend& simulator;
    HidDevices devices;

private:
    explicit SimulatedHidRig (std::unique_ptr<SimulatedHidBackend> backend);
};
