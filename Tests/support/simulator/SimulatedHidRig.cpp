#include "support/simulator/SimulatedHidRig.h"

// The backend only keeps a reference to the clock, which is made before anything uses it.
SimulatedHidRig::SimulatedHidRig() : SimulatedHidRig (std::make_unique<SimulatedHidBackend> (clock)) {}

SimulatedHidRig::SimulatedHidRig (std::unique_ptr<SimulatedHidBackend> backend)
    : simulator (*backend), devices (std::move (backend), clock)
{
}

SimulatedUnit& SimulatedHidRig::addUnit (const SimulatedUnit::Settings& settings)
{
    auto& unit = simulator.addUnit (settings);
    devices.rescan();
    return unit;
}

int SimulatedHidRig::idOf (const SimulatedUnit& unit)
{
    const auto settings = unit.getSettings();
    HidDeviceInfo info;
    info.vendorId = settings.vendorId;
    info.productId = settings.productId;
    info.serialNumber = unit.getFaults().unreadableSerial ? juce::String() : settings.serialNumber;
    return info.getId();
}
