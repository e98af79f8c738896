#pragma once

// Uses the application core: include it only from the app tests, which link zc_app.

#include "app/AppCore.h"
#include "support/fakes/NullAudioDeviceType.h"
#include "support/fakes/TestSettings.h"

#include <memory>

/**
    A core on null output devices whose settings follow fake system devices of the same names,
    the system's default being the one named. The settings live in a temporary home folder.
    Backends other than the audio device type are the core's own unless given.
*/
struct NullDeviceCore
{
    /** On the one device "Null Output", which plays only when the test renders a block. */
    explicit NullDeviceCore (AppCore::Backends backends = {})
        : NullDeviceCore (pacedByHand(), "Null Output", std::move (backends))
    {
    }

    NullDeviceCore (const NullAudioDeviceType::Options& options,
                    const juce::String& defaultName,
                    AppCore::Backends backends = {})
        : test (TestOutputDevices{options.deviceNames, defaultName})
    {
        auto type = std::make_unique<NullAudioDeviceType> (options);
        nullType = type.get();

        backends.audioDeviceType = std::move (type);
        core = std::make_unique<AppCore> (*test.settings, std::move (backends));
    }

    /** One device, "Null Output", rendered only by the test; refusing the rates given. */
    static NullAudioDeviceType::Options pacedByHand (juce::Array<double> refusedRates = {})
    {
        NullAudioDeviceType::Options options;
        options.refusedRates = refusedRates;
        options.manualPacing = true;
        return options;
    }

    TestSettings test;
    NullAudioDeviceType* nullType = nullptr; // owned by the core's device manager
    std::unique_ptr<AppCore> core;
};
