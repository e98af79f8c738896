#pragma once

#include "support/PostedCalls.h"
#include "support/simulator/SimulatedHidRig.h"
#include "support/simulator/SimulatedParameters.h"

#include <gtest/gtest.h>

#include <functional>

/**
    A simulated unit with its parameter table and the real device object (Vel2Rx, Vel2Tx or
    Vel2) for it, on the transport of a SimulatedHidRig with its manual clock. The device is not
    attached until adopt(). Make it on the message thread.
*/
template <typename Device>
class SimulatedDeviceRig
{
public:
    explicit SimulatedDeviceRig (const SimulatedUnit::Settings& settings)
        : unit (rig.addUnit (settings)), parameters (unit)
    {
    }

    int getId() const { return SimulatedHidRig::idOf (unit); }

    /** Attaches the device to the unit as the session does (the device refreshes at once), and applies what it polled.
     */
    void adopt()
    {
        device.hidId.set (getId());
        deliverPostedCalls();
    }

    /** Forgets the unit's log, so that a test sees only what follows. */
    void clearLog() { unit.clearWrittenReports(); }

    SimulatedHidRig rig;
    SimulatedUnit& unit;
    SimulatedParameters parameters;
    Device device{rig.devices};
};

/** A change of a device's settings and the parameter writes it must cause: one row of a table. */
template <typename Device>
struct DeviceSettingCase
{
    const char* name;
    std::function<void (Device&)> change;
    std::vector<SimulatedParameters::Write> expected;
};

/** Makes the change on a device attached to a new unit; the unit must receive exactly the expected writes and keep the
 * values. */
template <typename Device>
void expectSettingWrites (const SimulatedUnit::Settings& settings, const DeviceSettingCase<Device>& c)
{
    SimulatedDeviceRig<Device> rig (settings);
    rig.adopt();
    rig.clearLog();

    c.change (rig.device);

    EXPECT_EQ (rig.parameters.getWrites(), c.expected);

    for (const auto& write : c.expected)
        EXPECT_EQ (rig.parameters.getValue (write.id), write.value);
}
