/*
 * Prepares a scenario's world before the program starts. writeDrives puts each transmitter's
 * recordings as files in one folder per serial number and records their creation times. addUnits
 * puts every unit on the simulated bus and points each unit that has a drive at that same folder.
 * Both derive the folder through getDriveFolder, so a unit's storage matches its written files
 * only while both calls get the same drives folder.
 */
#include "simulated/ScenarioSetUp.h"

#include "support/fakes/FakeFileCreationTime.h"
#include "support/fakes/FakeVolumeFinder.h"
#include "support/simulator/SimulatedHidBackend.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedStorage.h"

namespace ScenarioSetUp
{
juce::File getDriveFolder (const juce::File& drivesFolder, const juce::String& serialNumber)
{
    return drivesFolder.getChildFile (serialNumber);
}

juce::Result writeDrives (const Scenario& scenario, const juce::File& drivesFolder, FakeFileCreationTime& creationTimes)
{
    for (const auto& unit : scenario.units)
    {
        // Units without a drive get no folder at all, so receivers leave nothing under the drives
        // folder.
        if (!unit.drive.has_value())
            continue;

        const auto folder = getDriveFolder (drivesFolder, unit.serialNumber);

        if (!folder.createDirectory())
            return juce::Result::fail ("cannot make the drive folder " + folder.getFullPathName());

        for (const auto& recording : *unit.drive)
        {
            const auto file = folder.getChildFile (recording.fileName);

            if (!recording.contents.writeTo (file))
                return juce::Result::fail ("cannot write " + file.getFullPathName());

            // A createdMs of 0 means no time was given, and the file then takes the current time.
            // For example, two such recordings get nearly equal times, in the order they are
            // written.
            creationTimes.set (file, recording.createdMs != 0 ? recording.createdMs : juce::Time::currentTimeMillis());
        }
    }

    return juce::Result::ok();
}

std::map<juce::String, SimulatedUnit*>
addUnits (const Scenario& scenario, SimulatedHidBackend& bus, FakeVolumeFinder& volumes, const juce::File& drivesFolder)
{
    std::map<juce::String, SimulatedUnit*> units;

    for (const auto& unit : scenario.units)
    {
        // Any kind other than Transmitter is set up as a receiver.
        auto settings = unit.kind == Vel2::DeviceKind::Transmitter ? SimulatedUnit::transmitter (unit.serialNumber)
                                                                   : SimulatedUnit::receiver (unit.serialNumber);
        settings.releaseNumber = unit.releaseNumber;
        auto& simulated = bus.addUnit (settings);
        SimulatedParameters parameters (simulated);

        for (const auto& parameter : unit.parameters)
            parameters.setValue (parameter.id, parameter.value);

        if (unit.drive.has_value())
            simulated.withState<SimulatedStorage> (
                [&] (SimulatedStorage& storage)
                {
                    storage.volumes = &volumes;
                    storage.folder = getDriveFolder (drivesFolder, unit.serialNumber);
                    storage.driveDelayMs = unit.driveDelayMs;
                    storage.leaveUsbForMs = unit.switchAwayMs;
                });

        // A unit that is plugged in later is still added and configured first, then unplugged, so
        // it is in the returned map for a later action to plug.
        if (!unit.pluggedAtStart)
            simulated.unplug();

        // A second unit with the same serial number replaces the first in the map, though both
        // were added to the bus.
        units[unit.serialNumber] = &simulated;
    }

    return units;
}
} // namespace ScenarioSetUp
