#include "app/ApplicationSettings.h"

#include "audio/playback/OutputDeviceWatcher.h"

#include <algorithm>

namespace
{
const char* const appearanceKey = "Appearance";
const char* const outputDeviceKey = "OutputDevice";
} // namespace

juce::PropertiesFile::Options ApplicationSettings::getStorageOptions (const juce::File& homeFolder)
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Zelk Corvane";
    // JUCE on Linux puts the folder straight under the home folder, so the name carries ".config";
    // an absolute path also lets a test keep the file out of the real home.
    options.folderName = homeFolder.getChildFile (".config/Zelk").getFullPathName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.processLock = nullptr;
    return options;
}

ApplicationSettings::ApplicationSettings (OutputDeviceWatcher& watcher, const juce::PropertiesFile::Options& storage)
{
    setStorageParameters (storage);
    auto& file = *getUserSettings();

    appearance.set ((AppearanceType) file.getIntValue (appearanceKey, (int) appearance.get()));
    appearance.changed.connect ([this] (AppearanceType value) { store (appearanceKey, (int) value); });

    language.set ("en");

    outputDevice.bindTo (watcher.defaultOutputDevice);

    const auto stored = file.getValue (outputDeviceKey);
    const auto names = watcher.getOutputDeviceNames();

    if (std::find (names.begin(), names.end(), stored) != names.end()) // exact, case-sensitive
        outputDevice.set (stored);

    outputDevice.changed.connect ([this] (juce::String name) { store (outputDeviceKey, name); });
}

// The Properties go first (with their writers, and unbound from the watcher); then the base
// saves what is pending and closes the file.
ApplicationSettings::~ApplicationSettings() = default;

void ApplicationSettings::store (const juce::String& key, const juce::var& value)
{
    if (auto* file = getUserSettings())
        file->setValue (key, value);
}
