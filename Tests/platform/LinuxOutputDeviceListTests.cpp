// The Linux output devices on an ALSA configuration written by the test (ALSA_CONFIG_PATH
// replaces the system's whole configuration), so the names do not depend on the machine's cards.
#include "platform/LinuxOutputDeviceList.h"
#include "platform/RescanningAlsaDeviceType.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// One ALSA PCM of type null with a hint. The tests expect it listed under the given description.
juce::String nullPcm (const juce::String& id, const juce::String& description)
{
    return "pcm." + id + " { type null hint { show on description \"" + description + "\" } }\n";
}

/** Points ALSA at a configuration of the test's own for as long as it lives. */
struct AlsaConfiguration
{
    // The file is written before ALSA_CONFIG_PATH points at it. The 1 overwrites any value already
    // set.
    explicit AlsaConfiguration (const juce::String& text)
    {
        write (text);
        ::setenv ("ALSA_CONFIG_PATH", file.getFullPathName().toRawUTF8(), 1);
    }

    // Unsets the variable before deleting the file, so nothing afterwards is pointed at a path
    // that no longer exists.
    ~AlsaConfiguration()
    {
        ::unsetenv ("ALSA_CONFIG_PATH");
        file.deleteFile();
    }

    // Each rewrite moves the time one second further ahead than the last. So two rewrites in the
    // same second still differ, and ALSA reloads on the next scan.
    void write (const juce::String& text)
    {
        ASSERT_TRUE (file.replaceWithText (text));
        // ALSA reloads a configuration file whose modification time changed.
        file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (++rewrites));
    }

    // Declared before file, which is initialised from it; the order of these two members matters.
    juce::TemporaryFile temporary{".conf"};
    juce::File file = temporary.getFile();
    int rewrites = 0;
};

// Shared by tests that expect Zelk Default to be chosen as the default.
const juce::String twoDevices = nullPcm ("default", "Zelk Default") + nullPcm ("zcone", "Zelk One");
} // namespace

TEST (RescanningAlsaDeviceType, ReadsTheDevicesAgainOnEveryScanAndOpensNewOnesByName)
{
    AlsaConfiguration alsa (nullPcm ("zcone", "Zelk One"));
    RescanningAlsaDeviceType type;
    EXPECT_EQ (type.getTypeName(), "ALSA");

    type.scanForDevices();
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({"Zelk One"}));

    alsa.write (nullPcm ("zcone", "Zelk One") + nullPcm ("zctwo", "Zelk Two"));
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({"Zelk One"})) << "read without a scan";

    type.scanForDevices();
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ({"Zelk One", "Zelk Two"}));

    // A device that appeared only after the rescan can be created by name; its index is 1, its
    // place in the list.
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("Zelk Two", {}));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Zelk Two");
    EXPECT_EQ (type.getIndexOfDevice (device.get(), false), 1);
    EXPECT_EQ (type.createDevice ("Zelk Three", {}), nullptr);
}

TEST (LinuxOutputDeviceList, NamesAndDefaultAreThoseOfJucesAlsaType)
{
    AlsaConfiguration alsa (twoDevices);
    // JUCE's own ALSA type, on the same configuration, gives the names and default the list must
    // match. It is reset before the list is built.
    std::unique_ptr<juce::AudioIODeviceType> juceAlsa (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    juceAlsa->scanForDevices();
    const auto expectedNames = juceAlsa->getDeviceNames (false);
    const auto expectedDefault = expectedNames[juceAlsa->getDefaultDeviceIndex (false)];
    juceAlsa.reset();

    LinuxOutputDeviceList list;

    EXPECT_EQ (list.getOutputDeviceNames(), expectedNames);
    EXPECT_EQ (list.getDefaultOutputDeviceName(), expectedDefault);
    EXPECT_EQ (expectedDefault, "Zelk Default");
}

struct DefaultCase
{
    const char* name;
    juce::String configuration;
    juce::String expectedDefault;
};

class LinuxOutputDefault : public ::testing::TestWithParam<DefaultCase>
{
};

TEST_P (LinuxOutputDefault, IsAlsasDefaultDeviceOrTheFirst)
{
    AlsaConfiguration alsa (GetParam().configuration);
    LinuxOutputDeviceList list;

    EXPECT_EQ (list.getDefaultOutputDeviceName(), GetParam().expectedDefault);
}

// The default is the device of the default PCM wherever that is listed, else the first device, and
// empty when there are none.
INSTANTIATE_TEST_SUITE_P (
    Configurations,
    LinuxOutputDefault,
    ::testing::Values (
        DefaultCase{
            "defaultListedLast", nullPcm ("zcone", "Zelk One") + nullPcm ("default", "Zelk Default"), "Zelk Default"},
        DefaultCase{"noDefault", nullPcm ("zcone", "Zelk One") + nullPcm ("zctwo", "Zelk Two"), "Zelk One"},
        DefaultCase{"noDevices", "", ""}),
    CaseName());

TEST (LinuxOutputDeviceList, ReadsAgainOnlyWhenNoMonitorTellsOfNewCards)
{
    AlsaConfiguration alsa (twoDevices);
    LinuxOutputDeviceList list;
    const auto names = list.getOutputDeviceNames();

    alsa.write (twoDevices + nullPcm ("zctwo", "Zelk Two"));

    // With a sound-card monitor the list keeps its cached names until a card changes. Without one
    // it reads the configuration again on each call and picks up the new device.
    if (list.isWatchingSoundCards())
        EXPECT_EQ (list.getOutputDeviceNames(), names) << "read again although no card changed";
    else
        EXPECT_EQ (list.getOutputDeviceNames(), juce::StringArray ({"Zelk Default", "Zelk One", "Zelk Two"}));

    EXPECT_EQ (list.getDefaultOutputDeviceName(), "Zelk Default");
}
