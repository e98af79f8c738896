/*
 * Checks that, with English selected, each text key the interface asks for yields the expected
 * English string, including keys that come back as written. A parameterised fixture selects
 * English once for the suite, and two tables of key and text run through it. A name generator
 * turns each key into a legal test name. Two further tests read the loaded mappings directly:
 * their language name, their country codes, the language code the app keeps, and the exact shape
 * of the delete-recordings message.
 */
#include "app/Translation.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct TranslationCase
{
    // The key as passed to juce::translate.
    const char* key;
    // The expected text as UTF-8 bytes.
    const char* text;
};

// Both tables below instantiate this fixture, so each row runs as its own case.
class Translation : public ::testing::TestWithParam<TranslationCase>
{
protected:
    // Runs once before the suite's first case, so every table row sees the English mappings. The
    // two plain TESTs below are outside this fixture and call setLanguage themselves.
    static void SetUpTestSuite() { setLanguage ("en"); }
};

// GoogleTest accepts only letters, digits and underscores in case names, so every other character
// becomes '_'. For example, "-6_DB_PAD" at index 0 becomes "_6_DB_PAD_0".
std::string caseName (const ::testing::TestParamInfo<TranslationCase>& info)
{
    std::string name;
    for (const char* c = info.param.key; *c != 0; ++c)
        name += std::isalnum (static_cast<unsigned char> (*c)) ? *c : '_';
    // The index keeps names unique inside one table. "Version", which appears in both tables,
    // still gets two names because each instantiation adds its own prefix.
    return name + "_" + std::to_string (info.index);
}
} // namespace

// The rows show that lookup ignores letter case. "export" and "fw_update_complete" return the
// texts of EXPORT and FW_UPDATE_COMPLETE, and both spellings of "loading recordings..." give the
// same text. "Auto Record" shows that a key can differ entirely from its text.
TEST_P (Translation, ShowsTheEnglishText)
{
    // juce::translate returns the mapped text, or the key itself when no mapping is found.
    EXPECT_EQ (juce::translate (GetParam().key), juce::String::fromUTF8 (GetParam().text));
}

// Every key the screens ask for, with the text it shows.
INSTANTIATE_TEST_SUITE_P (
    KeysWithTheirOwnText,
    Translation,
    ::testing::Values (
        TranslationCase{"-6_DB_PAD", "Pad"},
        TranslationCase{"ALWAYS", "Always"},
        TranslationCase{"APPEARANCE", "Appearance"},
        TranslationCase{"AUTO", "Auto"},
        TranslationCase{"Auto Record", "Record"},
        TranslationCase{"BACKUP", "Backup"},
        TranslationCase{"BUTTON_MODE", "Zelk Button"},
        TranslationCase{"CALCULATING", "Calculating..."},
        TranslationCase{"CANCEL", "Cancel"},
        TranslationCase{"CLOCK", "Clock"},
        TranslationCase{"CLOSE", "Close"},
        TranslationCase{"COARSE", "Coarse"},
        TranslationCase{"CONNECT_A_DEVICE_MESSAGE", "Please connect the device you wish to erase and reset."},
        TranslationCase{"CONNECT_A_DEVICE_TITLE", "Connect a device"},
        TranslationCase{"DARK", "Dark"},
        TranslationCase{"DELETE", "Delete"},
        TranslationCase{"DELETE_RECORDINGS_MESSAGE",
                        "All recordings will be deleted immediately.\n You can\xe2\x80\x99t undo this action."},
        TranslationCase{"DELETE_RECORDINGS_TITLE", "Delete all recordings?"},
        TranslationCase{"DEVICE_TIME", "Device Time:"},
        TranslationCase{"DONE", "Done!"},
        TranslationCase{"DONT_USE", "Don't Use"},
        TranslationCase{"EXPORT", "Export"},
        TranslationCase{"EXPORT_COMPLETE", "Export complete"},
        TranslationCase{"EXPORT_DIRECTORY_CHOOSER", "Please select the directory to export to"},
        TranslationCase{"EXPORT_ERROR", "There was an error during exporting"},
        TranslationCase{"EXPORT_IN_PROGRESS", "Export in progress"},
        TranslationCase{"FACTORY_RESET", "Factory Reset"},
        TranslationCase{"FACTORY_RESET_COMPLETE_MESSAGE", "Factory Reset complete."},
        TranslationCase{"FACTORY_RESET_CONFIRMATION_MESSAGE",
                        "Are you sure you wish to proceed?\nThis cannot be undone."},
        TranslationCase{"FACTORY_RESET_ERROR_MESSAGE", "There was an error during factory reset."},
        TranslationCase{"FACTORY_RESET_IN_PROGRESS_MESSAGE", "Please do not unplug your device"},
        TranslationCase{"FACTORY_RESET_MESSAGE", "This will erase all content on the device."},
        TranslationCase{"FINE", "Fine"},
        TranslationCase{"FW_UPDATE_AVAILABLE", "Update Available"},
        TranslationCase{"FW_UPDATE_AVAILABLE_MESSAGE",
                        "An update is available for this device.Would you like to update the device now?"},
        TranslationCase{"FW_UPDATE_COMPLETE", "Update complete"},
        TranslationCase{"FW_UPDATE_COMPLETE_MESSAGE",
                        "The firmware update has been completed. You may now use this device with Zelk Corvane"},
        TranslationCase{"FW_UPDATE_FAILED", "Update failed"},
        TranslationCase{"FW_UPDATE_IN_PROGRESS", "Update in Progress"},
        TranslationCase{"FW_UPDATE_IN_PROGRESS_MESSAGE", "Please do not unplug any of your devices"},
        TranslationCase{"FW_UPDATE_REQUIRED", "Update Required"},
        TranslationCase{"FW_UPDATE_REQUIRED_MESSAGE",
                        "To use this device with Zelk Corvane, it will need to be updated."},
        TranslationCase{"FW_UPDATES_AVAILABLE", "Updates Available"},
        TranslationCase{"FW_UPDATES_AVAILABLE_MESSAGE",
                        "An update is available for this device.\nWould you like to update the device now?"},
        TranslationCase{"FW_UPDATES_REQUIRED", "Updates Required"},
        TranslationCase{"FW_UPDATES_REQUIRED_MESSAGE",
                        "To use your devices with Zelk Corvane, they will need to be updated."},
        TranslationCase{"GAIN_MODE", "Gain Mode"},
        TranslationCase{"HOURS REMAINING", "hours remaining"},
        TranslationCase{"IM_SURE", "I'm Sure"},
        TranslationCase{"LATER", "Later"},
        TranslationCase{"LEDS", "LEDs"},
        TranslationCase{"LEDS_BRIGHT", "Bright"},
        TranslationCase{"LEDS_MID", "Dim"},
        TranslationCase{"LIGHT", "Light"},
        TranslationCase{"Loading Recordings...", "Loading recordings..."},
        TranslationCase{"MARKER", "Marker"},
        TranslationCase{"MERGED", "Merged"},
        TranslationCase{"MONITOR_OUT", "Monitor Out"},
        TranslationCase{"MOUNTING_MASS_STORAGE_ERROR", "There was an error mounting Mass Storage"},
        TranslationCase{"MUTE", "Mute"},
        TranslationCase{"NAME", "Name"},
        TranslationCase{"NO_DEVICE_CONNECTED", "Please connect a Zelk device to get started"},
        TranslationCase{"OPTIONS", "Options"},
        TranslationCase{"QUIT", "Quit"},
        TranslationCase{"RECORDING", "Recording"},
        TranslationCase{"RECORDING_COMPRESSED", "Standard Quality (Compressed)"},
        TranslationCase{"RECORDING_UNCOMPRESSED", "Broadcast Quality (Uncompressed)"},
        TranslationCase{"SAFETY_CHANNEL", "Safety Channel"},
        TranslationCase{"SPLIT", "Split"},
        TranslationCase{"UNPLUG_ALL_MESSAGE", "Please disconnect all Zelk devices from your computer."},
        TranslationCase{"UNPLUG_ALL_TITLE", "Unplug all Zelk devices"},
        TranslationCase{"UPDATE", "Update"},
        TranslationCase{"UPDATE_ALL", "Update All"},
        TranslationCase{"VERSION", "Version"}),
    caseName);

// Keys whose text is the key itself, letter-case variants, and the keys the text deliberately
// lacks, which show as written.
INSTANTIATE_TEST_SUITE_P (
    KeysShownAsWritten,
    Translation,
    ::testing::Values (TranslationCase{"Backlight", "Backlight"},
                       TranslationCase{"Battery", "Battery"},
                       TranslationCase{"Click a recording to get started", "Click a recording to get started"},
                       TranslationCase{"Deleting recordings...", "Deleting recordings..."},
                       TranslationCase{"Export", "Export"},
                       TranslationCase{"Export Selection", "Export Selection"},
                       TranslationCase{"Firmware", "Firmware"},
                       TranslationCase{"Firmware Update", "Firmware Update"},
                       TranslationCase{"Gain", "Gain"},
                       TranslationCase{"Hardware", "Hardware"},
                       TranslationCase{"High", "High"},
                       TranslationCase{"Low", "Low"},
                       TranslationCase{"Mid", "Mid"},
                       TranslationCase{"Mode", "Mode"},
                       TranslationCase{"MP3", "MP3"},
                       TranslationCase{"No free space. Oldest recordings will be overwritten",
                                       "No free space. Oldest recordings will be overwritten"},
                       TranslationCase{"No recordings available", "No recordings available"},
                       TranslationCase{"Off", "Off"},
                       TranslationCase{"On", "On"},
                       TranslationCase{"other device connected", "other device connected"},
                       TranslationCase{"other devices connected", "other devices connected"},
                       TranslationCase{"Please connect a transmitter (TX) to view recordings",
                                       "Please connect a transmitter (TX) to view recordings"},
                       TranslationCase{"Please select a transmitter (TX) to view recordings",
                                       "Please select a transmitter (TX) to view recordings"},
                       TranslationCase{"Please wait until finished", "Please wait until finished"},
                       TranslationCase{"Select a device to get started", "Select a device to get started"},
                       TranslationCase{"Settings", "Settings"},
                       TranslationCase{"Update available", "Update available"},
                       TranslationCase{"Version", "Version"},
                       TranslationCase{"WAV", "WAV"},
                       TranslationCase{"Your Zelk Veltra II is up-to-date.", "Your Zelk Veltra II is up-to-date."},
                       TranslationCase{"export", "Export"},
                       TranslationCase{"loading recordings...", "Loading recordings..."},
                       TranslationCase{"fw_update_complete", "Update complete"},
                       TranslationCase{"Cancel", "Cancel"},
                       TranslationCase{"None", "None"},
                       TranslationCase{"TODAY", "TODAY"},
                       TranslationCase{"Uncompressed", "Uncompressed"}),
    caseName);

TEST (TranslationText, IsAmericanEnglishAndKeepsTheLanguageCode)
{
    // Called again because this test is outside the Translation fixture, whose suite setup does
    // not run for it.
    setLanguage ("en");
    // The ASSERT stops the test before dereferencing if no mappings are loaded.
    const auto* mappings = juce::LocalisedStrings::getCurrentMappings();
    ASSERT_NE (mappings, nullptr);
    EXPECT_EQ (mappings->getLanguageName(), "American");
    EXPECT_EQ (mappings->getCountryCodes(), juce::StringArray ("AM"));
    // The language code stays "en", as given to setLanguage, even though the mapping's country
    // code is "AM".
    EXPECT_EQ (getLanguageCode(), "en");
}

TEST (TranslationText, DeleteMessageIsTwoLinesTheSecondStartingWithASpace)
{
    setLanguage ("en");
    // fromLines splits at the newline, giving two lines with the space after the newline kept at
    // the start of the second.
    const auto lines = juce::StringArray::fromLines (juce::translate ("DELETE_RECORDINGS_MESSAGE"));
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[1].startsWith (" You can"));
    // juce::String indexes characters, not bytes. Index 8 is therefore the character right after
    // the eight characters of " You can", although it takes several UTF-8 bytes.
    EXPECT_EQ (lines[1][8], static_cast<juce::juce_wchar> (0x2019)) << "the typographic apostrophe";
}
