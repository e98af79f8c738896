#pragma once

#include "support/fakes/FakeVolumeFinder.h"

/**
    What a simulated transmitter does when asked to show its storage ('Q' on report 1): it may
    leave USB for a while, and presents a folder as a drive whose volume serial text is its USB
    serial number, through the fake volume finder. Asked to stop, it withdraws the drive. Set per
    unit with SimulatedUnit::withState<SimulatedStorage>.
*/
struct SimulatedStorage
{
    /** Where the drive appears; without one the unit switches but no drive ever shows up. */
    FakeVolumeFinder* volumes = nullptr;
    juce::File folder;

    /** The unit is away from USB this long after the request (0: it stays). */
    int leaveUsbForMs = 0;

    /** The drive becomes visible this long after the request. */
    int driveDelayMs = 0;

    /** Requests received: true = show, false = stop showing. */
    std::vector<bool> requests;
};
