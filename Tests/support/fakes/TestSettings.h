#pragma once

// Uses the application's settings: include it only from the app tests, which link zc_app.

#include "app/ApplicationSettings.h"
#include "audio/playback/OutputDeviceWatcher.h"
#include "support/fakes/FakeOutputDeviceList.h"

#include <memory>

/** The fake output devices a test starts with. */
struct TestOutputDevices
{
    juce::StringArray names{"Null Output"};
    juce::String defaultName{"Null Output"};
};

/**
    A watcher on fake output devices and the settings kept in a temporary home folder, so that no
    test reads or writes the real home. Values given as stored are written to the settings file
    before the settings open it.
*/
struct TestSettings
{
    explicit TestSettings (const TestOutputDevices& initialDevices = {}, const juce::StringPairArray& stored = {})
    {
        if (stored.size() > 0)
        {
            juce::PropertiesFile file (getStorageOptions());

            for (const auto& key : stored.getAllKeys())
                file.setValue (key, stored[key]);

            file.save();
        }

        auto fake = std::make_unique<FakeOutputDeviceList> (initialDevices.names, initialDevices.defaultName);
        devices = fake.get();
        watcher = std::make_unique<OutputDeviceWatcher> (std::move (fake));
        open();
    }

    ~TestSettings()
    {
        settings.reset();
        watcher.reset();
        home.deleteRecursively();
    }

    /** Opens the settings (again) on the watcher; with a delay before saving other than 3000 ms if given. */
    void open (int millisecondsBeforeSaving = 3000)
    {
        settings.reset();
        auto options = getStorageOptions();
        options.millisecondsBeforeSaving = millisecondsBeforeSaving;
        settings = std::make_unique<ApplicationSettings> (*watcher, options);
    }

    juce::PropertiesFile::Options getStorageOptions() const { return ApplicationSettings::getStorageOptions (home); }
    juce::File getSettingsFile() const { return home.getChildFile (".config/Zelk/Zelk Corvane.settings"); }

    /** What the file holds under the key, read by a file of its own. */
    juce::String readStored (const juce::String& key) const
    {
        return juce::PropertiesFile (getStorageOptions()).getValue (key, "<missing>");
    }

    juce::TemporaryFile folder;
    juce::File home = folder.getFile();
    FakeOutputDeviceList* devices = nullptr; // owned by the watcher
    std::unique_ptr<OutputDeviceWatcher> watcher;
    std::unique_ptr<ApplicationSettings> settings;
};
