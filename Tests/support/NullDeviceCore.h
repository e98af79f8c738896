#pragma once

// Uses the application core: include it only from the app tests, which link zc_app.

#include "app/AppCore.h"
#include "support/NullAudioDeviceType.h"
#include "support/TestSettings.h"

#include <memory>

/**
    A core on null output devices whose settings follow fake system devices of the same names,
    the system's default being the one named. The settings live in a temporary home folder.
*/
struct NullDeviceCore
{
    NullDeviceCore (const NullAudioDeviceType::Options& options, const juce::String& defaultName)
        : test (TestOutputDevices{options.deviceNames, defaultName})
    {
        auto type = std::make_unique<NullAudioDeviceType> (options);
        nullType = type.get();

        AppCore::Backends backends;
        backends.audioDeviceType = std::move (type);
        core = std::make_unique<AppCore> (*test.settings, std::move (backends));
    }

    TestSettings test;
    NullAudioDeviceType* nullType = nullptr; // owned by the core's device manager
    std::unique_ptr<AppCore> core;
};
