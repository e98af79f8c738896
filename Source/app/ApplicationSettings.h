#pragma once

#include "device/Property.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

class OutputDeviceWatcher;

/**
    The choices that outlive a run: the appearance and the audio output device, each a Property
    that the user interface reads and sets, kept in one small file that is saved 3000 ms after
    the last change and when the settings go. The language is a Property too, always "en", and
    is not stored.

    The output device follows the system's default device, so a new default replaces (and is
    stored in place of) the device the user picked.
*/
class ApplicationSettings : public juce::ApplicationProperties
{
public:
    /** Kept as a 4-byte number; a stored number outside 0 to 2 is kept as it is. */
    enum class AppearanceType : std::int32_t
    {
        Auto = 0, // follows the desktop's setting
        Light = 1,
        Dark = 2
    };

    /** Where the file lives: "Zelk Corvane.settings" in ".config/Zelk" under the home folder. */
    static juce::PropertiesFile::Options getStorageOptions (const juce::File& homeFolder = juce::File ("~"));

    /** Opens the file and takes the stored choices; the output device is bound to the watcher's default. */
    explicit ApplicationSettings (OutputDeviceWatcher& watcher,
                                  const juce::PropertiesFile::Options& storage = getStorageOptions());

    /** Writes a pending change at once. */
    ~ApplicationSettings();

    Property<AppearanceType> appearance{AppearanceType::Auto};
    Property<juce::String> language;
    Property<juce::String> outputDevice;

private:
    void store (const juce::String& key, const juce::var& value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationSettings)
};
