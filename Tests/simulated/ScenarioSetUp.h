#pragma once

#include "simulated/Scenario.h"

#include <map>

class FakeFileCreationTime;
class FakeVolumeFinder;
class SimulatedHidBackend;
class SimulatedUnit;

/** What a scenario puts in place before the program starts: the drives' files and the units on the bus. */
namespace ScenarioSetUp
{
/** Where a transmitter's drive lies under the drives' folder. */
juce::File getDriveFolder (const juce::File& drivesFolder, const juce::String& serialNumber);

/** Writes every transmitter's recordings into its drive folder and sets their creation times; an error when one cannot
 * be written. */
juce::Result
writeDrives (const Scenario& scenario, const juce::File& drivesFolder, FakeFileCreationTime& creationTimes);

/**
    Adds the scenario's units to the bus with their firmware version and parameters; those that
    are plugged later start unplugged. A transmitter with a drive shows its drive folder through
    `volumes` when it is asked to. Returns the units by serial number (they live as long as the bus).
*/
std::map<juce::String, SimulatedUnit*> addUnits (const Scenario& scenario,
                                                 SimulatedHidBackend& bus,
                                                 FakeVolumeFinder& volumes,
                                                 const juce::File& drivesFolder);
} // namespace ScenarioSetUp
