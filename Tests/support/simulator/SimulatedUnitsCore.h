#pragma once

// Uses the application core: include it only from the app tests, which link zc_app.

#include "device/KnownDevice.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeVolumeFinder.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/fixtures/DriveRecording.h"
#include "support/simulator/SimulatedHidBackend.h"
#include "support/simulator/SimulatedHidRig.h"

#include <memory>
#include <vector>

/**
    The application core on simulated units (plugged in when it starts), a fake volume finder and
    a null output, in real time. Make it on the message thread.
*/
struct SimulatedUnitsCore
{
    explicit SimulatedUnitsCore (const std::vector<SimulatedUnit::Settings>& unitSettings)
    {
        setSupportedProducts ({receiverProductId, transmitterProductId});
        auto hid = std::make_unique<SimulatedHidBackend>();
        simulator = hid.get();

        for (const auto& settings : unitSettings)
            units.push_back (&hid->addUnit (settings));

        auto finder = std::make_unique<FakeVolumeFinder>();
        volumes = finder.get();

        AppCore::Backends backends;
        backends.hid = std::move (hid);
        backends.volumeFinder = std::move (finder);
        rig = std::make_unique<NullDeviceCore> (std::move (backends));
    }

    AppCore& getCore() { return *rig->core; }

    /** The device id of the i-th unit given. */
    int idOf (std::size_t unitIndex) const { return SimulatedHidRig::idOf (*units.at (unitIndex)); }

    /** The same, or -1 (no unit) for a negative index: for tables that name units by index. */
    int idOrNone (int unitIndex) const { return unitIndex < 0 ? -1 : idOf ((std::size_t) unitIndex); }

    /** Plugs in another unit and lets the core find it at once. */
    SimulatedUnit& plugIn (const SimulatedUnit::Settings& settings)
    {
        units.push_back (&simulator->addUnit (settings));
        getCore().hidDevices->rescan();
        return *units.back();
    }

    /** Unplugs the i-th unit and lets the core notice at once. */
    void unplug (std::size_t unitIndex)
    {
        units.at (unitIndex)->unplug();
        getCore().hidDevices->rescan();
    }

    /** Writes this many short compressed recordings (REC00001.UGG onwards, with their peaks)
        into the folder, as a transmitter's drive holds them; false when one cannot be written. */
    static bool writeRecordings (const juce::File& folder, int count)
    {
        if (!folder.createDirectory())
            return false;

        for (int i = 1; i <= count; ++i)
            if (!(DriveRecording{1.0, true, {}})
                     .writeTo (folder.getChildFile (juce::String::formatted ("REC%05d.UGG", i))))
                return false;

        return true;
    }

    /**
        Writes the recordings into the folder (writeRecordings) and has the core's scanner list
        them; false when that does not happen in time.
    */
    bool listRecordings (const juce::File& folder, int count)
    {
        if (!writeRecordings (folder, count))
            return false;

        auto& contents = *getCore().contents;
        contents.folder.set (folder.getFullPathName());
        return MessagePump::runUntil (
            [&] { return !contents.loading.get() && count == (int) contents.getEntries().size(); });
    }

    SimulatedHidBackend* simulator = nullptr; // owned by the core's HidDevices
    FakeVolumeFinder* volumes = nullptr;      // owned by the core
    std::vector<SimulatedUnit*> units;        // owned by the simulator
    std::unique_ptr<NullDeviceCore> rig;
};
