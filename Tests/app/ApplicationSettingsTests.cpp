/*
 * Tests ApplicationSettings through TestSettings, which builds the settings over a fake list of
 * output devices and an optional stored file under a temporary home. The stored values are read at
 * start, and a stored device name is taken only on an exact match. Saving is deferred: the file
 * appears on destruction or after a quiet delay, and readStored reports "<missing>" for a key the
 * file lacks. Device changes reach the settings asynchronously, so those tests wait with
 * MessagePump::runUntil.
 */
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/TestSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Appearance = ApplicationSettings::AppearanceType;

namespace
{
// Two devices, with "Speakers" as the system default.
const TestOutputDevices twoDevices{{"Speakers", "Headphones"}, "Speakers"};

// Returns an empty vector when the file is missing or empty, so a missing file compares equal
// before and after.
std::vector<char> readBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const char*> (bytes.getData());
    return data != nullptr ? std::vector<char> (data, data + bytes.getSize()) : std::vector<char>();
}

struct StartCase
{
    const char* name;
    juce::StringPairArray stored;
    TestOutputDevices devices;
    // A plain int32, so that a stored out-of-range value such as 7 can be compared.
    std::int32_t expectedAppearance;
    juce::String expectedOutput;
};

// Builds the stored key/value pairs that TestSettings writes before opening.
juce::StringPairArray stored (std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::StringPairArray pairs;

    for (const auto& [key, value] : values)
        pairs.set (key, value);

    return pairs;
}

class SettingsStart : public ::testing::TestWithParam<StartCase>
{
};
} // namespace

// Snapshots the file right after start, then destroys the settings to prove that start alone
// writes nothing.
TEST_P (SettingsStart, TakesTheStoredChoicesAndWritesNothingBack)
{
    const auto& c = GetParam();
    TestSettings test (c.devices, c.stored);
    const auto fileBefore = readBytes (test.getSettingsFile());

    EXPECT_EQ ((std::int32_t) test.settings->appearance.get(), c.expectedAppearance);
    EXPECT_EQ (test.settings->outputDevice.get(), c.expectedOutput);
    EXPECT_EQ (test.settings->language.get(), "en");

    test.settings.reset();

    // What was read at start is not written back: a missing file stays missing, a stored name
    // that was not taken stays in the file.
    EXPECT_EQ (test.getSettingsFile().existsAsFile(), c.stored.size() > 0);
    EXPECT_EQ (readBytes (test.getSettingsFile()), fileBefore);
}

// Device names must match exactly: a different case or a trailing space falls back to the default
// "Speakers". With no devices at all the output is empty. Appearance keys are case-sensitive too,
// and a non-number reads as 0.
INSTANTIATE_TEST_SUITE_P (
    Stored,
    SettingsStart,
    ::testing::Values (
        StartCase{"noFile", {}, twoDevices, 0, "Speakers"},
        StartCase{"dark", stored ({{"Appearance", "2"}}), twoDevices, 2, "Speakers"},
        StartCase{"light", stored ({{"Appearance", "1"}}), twoDevices, 1, "Speakers"},
        StartCase{"notANumber", stored ({{"Appearance", "abc"}}), twoDevices, 0, "Speakers"},
        StartCase{"numberOutOfRangeKept", stored ({{"Appearance", "7"}}), twoDevices, 7, "Speakers"},
        StartCase{"keyInOtherCaseIgnored", stored ({{"appearance", "2"}}), twoDevices, 0, "Speakers"},
        StartCase{"storedDevicePresent", stored ({{"OutputDevice", "Headphones"}}), twoDevices, 0, "Headphones"},
        StartCase{"storedDeviceInOtherCase", stored ({{"OutputDevice", "headphones"}}), twoDevices, 0, "Speakers"},
        StartCase{"storedDeviceWithSpace", stored ({{"OutputDevice", "Headphones "}}), twoDevices, 0, "Speakers"},
        StartCase{"storedDeviceAbsent", stored ({{"OutputDevice", "USB Headset"}}), twoDevices, 0, "Speakers"},
        StartCase{"noDevices", stored ({{"OutputDevice", "Headphones"}}), TestOutputDevices{{}, ""}, 0, ""},
        StartCase{
            "bothStored", stored ({{"Appearance", "2"}, {"OutputDevice", "Headphones"}}), twoDevices, 2, "Headphones"}),
    CaseName());

// The default file lies under the real home, while the test instance uses the same relative path
// inside its temporary home.
TEST (ApplicationSettings, FileLivesUnderConfigZelkInTheHomeFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (ApplicationSettings::getStorageOptions().getDefaultFile(),
               home.getChildFile (".config/Zelk/Zelk Corvane.settings"));

    TestSettings test;
    EXPECT_EQ (test.settings->getUserSettings()->getFile(), test.getSettingsFile());
    EXPECT_TRUE (test.getSettingsFile().isAChildOf (test.home));
}

// Each unreadable content gives the defaults. The file is then rewritten with the first change,
// once the settings close.
TEST (ApplicationSettings, AnUnreadableFileGivesTheDefaultsAndIsReplacedOnTheFirstChange)
{
    const std::vector<std::string> unreadable{
        "not a settings file",
        std::string ("PROP\xff\xff\xff\x7f", 8),              // binary, claims 2^31 - 1 values, holds none
        std::string ("PROP\x02\x00\x00\x00OutputDevice", 20), // cut off inside the first value
    };

    for (const auto& bytes : unreadable)
    {
        TestSettings test (twoDevices);
        // Closed before the bytes are planted, then reopened with open().
        test.settings.reset();
        ASSERT_TRUE (test.getSettingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (test.getSettingsFile().replaceWithData (bytes.data(), bytes.size()));

        test.open();
        EXPECT_EQ (test.settings->appearance.get(), Appearance::Auto);
        EXPECT_EQ (test.settings->outputDevice.get(), "Speakers");

        test.settings->appearance.set (Appearance::Dark);
        test.settings.reset();
        EXPECT_EQ (test.readStored ("Appearance"), "2");
    }
}

// The values reach the file only on destruction, because the save delay has not passed. Language
// was never set, so it is absent.
TEST (ApplicationSettings, AChangeFollowedAtOnceByDestructionIsInTheBinaryFile)
{
    TestSettings test (twoDevices);
    test.settings->appearance.set (Appearance::Dark);
    test.settings->outputDevice.set ("Headphones");
    EXPECT_FALSE (test.getSettingsFile().exists()) << "saved before the delay";

    test.settings.reset();

    EXPECT_EQ (test.readStored ("Appearance"), "2");
    EXPECT_EQ (test.readStored ("OutputDevice"), "Headphones");
    EXPECT_EQ (test.readStored ("Language"), "<missing>");

    const auto bytes = readBytes (test.getSettingsFile());
    ASSERT_GE (bytes.size(), 4u);
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), "PROP") << "not JUCE's binary format";
}

// open() reopens over the same file, and the values set before it are kept.
TEST (ApplicationSettings, ReopenedSettingsTakeWhatWasStored)
{
    TestSettings test (twoDevices);
    test.settings->appearance.set (Appearance::Light);
    test.settings->outputDevice.set ("Headphones");

    test.open();

    EXPECT_EQ (test.settings->appearance.get(), Appearance::Light);
    EXPECT_EQ (test.settings->outputDevice.get(), "Headphones");
}

// A move of the system default overrides the device the user picked, and that new value is what
// gets saved.
TEST (ApplicationSettings, ADefaultDeviceChangeReplacesThePickAndIsStored)
{
    TestSettings test (TestOutputDevices{{"Speakers", "Headphones", "USB Headset"}, "Speakers"});
    test.settings->outputDevice.set ("Headphones"); // the user's pick

    test.devices->changeDevices ({"Speakers", "Headphones", "USB Headset"}, "USB Headset");
    ASSERT_TRUE (MessagePump::runUntil ([&] { return test.settings->outputDevice.get() == "USB Headset"; }));

    test.settings.reset();
    EXPECT_EQ (test.readStored ("OutputDevice"), "USB Headset");
}

// The watcher must first see "Headphones" as the default, so that the move back to "Speakers"
// counts as a change.
TEST (ApplicationSettings, FollowsTheDefaultAlsoAfterTakingTheStoredDevice)
{
    TestSettings test (twoDevices, stored ({{"OutputDevice", "Headphones"}}));
    ASSERT_EQ (test.settings->outputDevice.get(), "Headphones");

    test.devices->changeDevices ({"Speakers", "Headphones"}, "Headphones");
    ASSERT_TRUE (MessagePump::runUntil ([&] { return test.watcher->defaultOutputDevice.get() == "Headphones"; }));
    test.devices->changeDevices ({"Speakers", "Headphones"}, "Speakers");
    ASSERT_TRUE (MessagePump::runUntil ([&] { return test.settings->outputDevice.get() == "Speakers"; }));
}

// The one real-time test of the settings: the file is saved by itself once the changes have
// been quiet for the delay (shortened here from 3000 ms), with the last value.
TEST (ApplicationSettings, SavesByItselfAfterTheDelayWithTheLastValue)
{
    // Reopens with a 150 ms save delay. OutputDevice was never set, so it stays out of the file
    // even though its value is "Speakers".
    TestSettings test (twoDevices);
    test.open (150);

    test.settings->appearance.set (Appearance::Light);
    test.settings->appearance.set (Appearance::Dark);
    EXPECT_FALSE (test.getSettingsFile().exists());

    ASSERT_TRUE (MessagePump::runUntil ([&] { return test.getSettingsFile().existsAsFile(); }));
    EXPECT_EQ (test.readStored ("Appearance"), "2");
    EXPECT_EQ (test.readStored ("OutputDevice"), "<missing>");
}
