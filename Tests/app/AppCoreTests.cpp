/*
 * Tests AppCore built on null audio devices, test settings and other fakes. The cases cover
 * opening the output at 48 kHz with a fallback to 44.1 kHz or none, the background thread and the
 * order in which formats are registered, and exporting a recording. They also cover following the
 * settings' output device, listing recordings, and keeping a placeholder firmware off a unit.
 * NullDeviceCore owns the settings, the device type and the core, and tests reach them through its
 * members. Work that finishes asynchronously is awaited with MessagePump::runUntil on the message
 * thread.
 */
#include "app/AppCore.h"
#include "device/FirmwareImages.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeFileCreationTime.h"
#include "support/fakes/NullAudioDeviceType.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/fakes/TestSettings.h"
#include "support/fixtures/EggFileWriter.h"
#include "support/fixtures/ExternalDecoders.h"
#include "support/fixtures/TestWavFile.h"
#include "support/fixtures/UggFileWriter.h"
#include "support/fixtures/UggTestData.h"
#include "support/simulator/SimulatedHidRig.h"

#include <gtest/gtest.h>

namespace
{
// One row of the open test: the rates the null device type refuses, and the rate and buffer size
// the core should end on. A rate and size of 0 mean no device opened.
struct OpenCase
{
    const char* name;
    juce::Array<double> refusedRates;
    double expectedRate;
    std::uint64_t expectedBufferSize;
};

class AppCoreOutput : public ::testing::TestWithParam<OpenCase>
{
};
} // namespace

// Trace of the rows: "refuses48k" refuses 48000, so the core opens at 44100 with 1024 samples.
// "refusesBoth" refuses both rates, leaving 0, 0 and no open device.
TEST_P (AppCoreOutput, OpensAt48kOrFallsBackTo44k1)
{
    const auto& c = GetParam();
    NullDeviceCore test (NullDeviceCore::pacedByHand (c.refusedRates), "Null Output");
    auto& core = *test.core;
    auto& nullType = *test.nullType;

    EXPECT_EQ (core.deviceState.sampleRate.get(), c.expectedRate);
    EXPECT_EQ (core.deviceState.bufferSize.get(), c.expectedBufferSize);
    // A device is open exactly when the row expects a positive rate.
    EXPECT_EQ (nullType.getOpenDevice() != nullptr, c.expectedRate > 0);

    // Only an opened device renders a block, so the "refusesBoth" row skips this.
    if (auto* device = nullType.getOpenDevice())
        device->renderBlock(); // the callback runs without a player and leaves silence
}

// CaseName gives each instantiation the row's name.
INSTANTIATE_TEST_SUITE_P (Rates,
                          AppCoreOutput,
                          ::testing::Values (OpenCase{"accepted", {}, 48000.0, 1024},
                                             OpenCase{"refuses48k", {48000.0}, 44100.0, 1024},
                                             OpenCase{"refusesBoth", {48000.0, 44100.0}, 0.0, 0}),
                          CaseName());

TEST (AppCore, StartsTheBackgroundThreadAndRegistersWav)
{
    NullDeviceCore test;
    auto& core = *test.core;

    EXPECT_TRUE (core.backgroundThread->isThreadRunning());
    EXPECT_EQ (core.backgroundThread->getThreadName(), "Zelk Corvane Background");
    // ASSERT rather than EXPECT, so the lookup below never runs when no format is registered.
    ASSERT_GE (core.formatManager->getNumKnownFormats(), 1);
    EXPECT_NE (core.formatManager->findFormatForFileExtension (".wav"), nullptr);
}

// Builds AppCore directly over an empty device list instead of through NullDeviceCore. With
// nothing to open, the device state stays at 0 and 0.
TEST (AppCore, RunsWithoutAnyOutputDevice)
{
    NullAudioDeviceType::Options options;
    options.deviceNames = {};
    AppCore::Backends backends;
    backends.audioDeviceType = std::make_unique<NullAudioDeviceType> (options);
    TestSettings test;
    AppCore core (*test.settings, std::move (backends));

    EXPECT_EQ (core.deviceState.sampleRate.get(), 0.0);
    EXPECT_EQ (core.deviceState.bufferSize.get(), 0u);
    EXPECT_EQ (core.deviceManager.getCurrentAudioDevice(), nullptr);
}

TEST (AppCore, ThePacedDeviceCallsTheCallbackUntilTheCoreGoes)
{
    // The options are left at their defaults here, whereas pacedByHand and FollowingCore set the
    // pacing themselves.
    NullDeviceCore test (NullAudioDeviceType::Options{}, "Null Output");
    // This is the owning pointer, not a reference, so the test can destroy the core while its
    // device is playing.
    auto& core = test.core;

    auto* device = core->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isPlaying());
    core.reset(); // removes the callback first, then stops the device; must not hang or crash
}

TEST (AppCore, RegistersTheMp3WriterLast)
{
    NullDeviceCore quiet;
    auto& core = *quiet.core;

    auto* mp3 = core.formatManager->findFormatForFileExtension (".mp3");
    ASSERT_NE (mp3, nullptr);
    EXPECT_EQ (mp3->getFormatName(), "MP3 file");
    // The MP3 format must be the last known format, at index count - 1.
    EXPECT_EQ (core.formatManager->getKnownFormat (core.formatManager->getNumKnownFormats() - 1), mp3);
}

// Writes a PCM UGG recording, exports it through the core's exporter and checks the result with
// external decoders and with the core's own reader.
TEST (AppCore, ExportsARecordingWithItsFormatsOnItsBackgroundThread)
{
    NullDeviceCore quiet;
    auto& core = *quiet.core;

    TestWavFile::TemporaryFolder folder;
    UggFileWriter::Options pcm;
    pcm.header = UggFileWriter::Header::pcmLongTag;
    const auto recording = folder.getChildFile ("REC00001.UGG");
    ASSERT_TRUE (
        UggFileWriter::write (recording, UggFileWriter::makePcm (UggTestData::makeSine (48000, 440.0, 0.5), pcm)));

    // The 256 in these export settings is checked below as a bit rate of 256000.
    core.exporter->settings.set ({".mp3", 44100.0, 256, 24});
    std::optional<AudioExporter::State> result;
    // The finished signal fills result, and the wait below polls for it for up to 20000 ms.
    core.exporter->finished.connect ([&] (AudioExporter::State s) { result = s; });
    // The output is given as a path without an extension; the file checked below is "take.mp3".
    core.exporter->start ({{recording.getFullPathName(), folder.getChildFile ("take").getFullPathName(), {}, {}}});
    ASSERT_TRUE (MessagePump::runUntil ([&] { return result.has_value(); }, 20000));
    EXPECT_EQ (*result, AudioExporter::State::Finished);

    const auto probe = ExternalDecoders::probe (folder.getChildFile ("take.mp3"));
    EXPECT_EQ (probe.bitRate, 256000);
    const auto decoded = ExternalDecoders::decodeMp3 (folder.getChildFile ("take.mp3"));
    ASSERT_TRUE (decoded.ok);
    std::unique_ptr<juce::AudioFormatReader> source (core.formatManager->createReaderFor (recording));
    ASSERT_NE (source, nullptr);
    // The decoded length is the source length scaled by 44100 / 48000 with integer division. For
    // example, a 24000-sample source gives 24000 * 44100 / 48000 = 22050 samples.
    EXPECT_EQ (decoded.samples.getNumSamples(), source->lengthInSamples * 44100 / 48000);
}

namespace
{
/** A core on three null devices, the second the system's default, paced by hand. */
struct FollowingCore : NullDeviceCore
{
    // "Null Output 2" is the device named as the default at start, so it is the one opened first.
    FollowingCore() : NullDeviceCore (threeDevices(), "Null Output 2") {}

    static NullAudioDeviceType::Options threeDevices()
    {
        NullAudioDeviceType::Options options;
        options.deviceNames = {"Null Output", "Null Output 2", "Null Output 3"};
        options.manualPacing = true;
        return options;
    }

    // Returns an empty string when no device is open.
    juce::String getOpenDeviceName() const
    {
        auto* device = nullType->getOpenDevice();
        return device != nullptr ? device->getName() : juce::String();
    }

    // Swaps in a device list that adds "USB Headset" and names `name` as the default. It then
    // waits for the settings to follow, because that change arrives asynchronously. A failing
    // ASSERT here leaves only this helper, not the test.
    void changeDefault (const juce::String& name)
    {
        test.devices->changeDevices ({"Null Output", "Null Output 2", "Null Output 3", "USB Headset"}, name);
        ASSERT_TRUE (MessagePump::runUntil ([&] { return test.settings->outputDevice.get() == name; }));
    }
};
} // namespace

// Opens are counted as one at start, one for the menu pick and one for the default moving, which
// makes 3. The rate is still 48000 after the reopen.
TEST (AppCore, OpensTheSettingsOutputDeviceAndReopensOnEveryChange)
{
    FollowingCore f;
    EXPECT_EQ (f.getOpenDeviceName(), "Null Output 2");
    EXPECT_EQ (f.nullType->getNumOpens(), 1);

    f.test.settings->outputDevice.set ("Null Output"); // picked in the menu
    EXPECT_EQ (f.getOpenDeviceName(), "Null Output");

    f.changeDefault ("Null Output 3"); // the system's default moved
    EXPECT_EQ (f.getOpenDeviceName(), "Null Output 3");
    EXPECT_EQ (f.nullType->getNumOpens(), 3);
    EXPECT_EQ (f.core->deviceState.sampleRate.get(), 48000.0);
}

// The device is plugged into the null type before the list names it the default, so opening it by
// name finds it.
TEST (AppCore, ADevicePluggedInAfterTheStartOpensByName)
{
    FollowingCore f;
    f.nullType->plugIn ("USB Headset");

    f.changeDefault ("USB Headset");

    EXPECT_EQ (f.getOpenDeviceName(), "USB Headset");
}

// "USB Headset" was never plugged in here, so nothing opens. The device state keeps the 48000 and
// 1024 of the device that was closed.
TEST (AppCore, ADeviceThatIsGoneLeavesTheOutputClosedAndTheLastDeviceValues)
{
    FollowingCore f;

    f.test.settings->outputDevice.set ("USB Headset");

    EXPECT_EQ (f.nullType->getOpenDevice(), nullptr);
    EXPECT_EQ (f.core->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (f.core->deviceState.sampleRate.get(), 48000.0);
    EXPECT_EQ (f.core->deviceState.bufferSize.get(), 1024u);

    f.test.settings->outputDevice.set ("Null Output");
    EXPECT_EQ (f.getOpenDeviceName(), "Null Output") << "a later change opens again";
}

// The recording holds only "x": the listing takes its name from the file and its time from
// FakeFileCreationTime, which reports 1234.
TEST (AppCore, ReadsPeaksFilesBeforeMp3AndListsRecordingsWithItsScanner)
{
    juce::TemporaryFile drive;
    ASSERT_TRUE (drive.getFile().createDirectory());
    const auto recording = drive.getFile().getChildFile ("REC00001.UGG");
    ASSERT_TRUE (recording.replaceWithText ("x"));
    // A peaks file sits beside the recording, yet the listing below must hold exactly one entry.
    ASSERT_TRUE (EggFileWriter().addPeaks ({1}).writeTo (drive.getFile().getChildFile ("PEA00001.EGG")));

    AppCore::Backends backends;
    auto times = std::make_unique<FakeFileCreationTime>();
    times->set (recording, 1234);
    backends.fileCreationTime = std::move (times);
    NullDeviceCore test (std::move (backends));
    auto& core = *test.core;

    auto& formats = *core.formatManager;
    auto* egg = formats.findFormatForFileExtension (".EGG");
    ASSERT_NE (egg, nullptr);
    EXPECT_EQ (egg->getFormatName(), "EGG file");
    // WAV is registered first and EGG second to last, which puts EGG just before the MP3 writer.
    EXPECT_EQ (formats.getKnownFormat (0)->getFormatName(), "WAV file");
    EXPECT_EQ (formats.getKnownFormat (formats.getNumKnownFormats() - 2), egg);

    core.contents->folder.set (drive.getFile().getFullPathName());
    ASSERT_TRUE (MessagePump::runUntil ([&] { return core.contents->getEntries().size() == 1; }));
    EXPECT_EQ (core.contents->getEntries()[0].name, "REC00001");
    EXPECT_EQ (core.contents->getEntries()[0].fileTimeMs, 1234);
}

// Runs only when the embedded firmware is the placeholder.
TEST (AppCore, ItsFirmwareUpdaterNeverSendsThePlaceholderToAUnit)
{
    if (!isPlaceholderFirmware())
        GTEST_SKIP() << "a real archive is embedded";

    AppCore::Backends backends;
    auto hid = std::make_unique<SimulatedHidBackend>();
    auto& unit = hid->addUnit (SimulatedUnit::transmitter());
    backends.hid = std::move (hid);
    NullDeviceCore test (std::move (backends));
    auto& core = *test.core;

    // The session took the unit into use and talked to it; the dialog gives it to the updater.
    core.session->excludedIds.set ({SimulatedHidRig::idOf (unit)});
    // Cleared so that only reports written by the updater are counted.
    unit.clearWrittenReports();

    std::optional<VEL2FirmwareUpdater::State> finished;
    core.firmwareUpdater->finished.connect ([&] (VEL2FirmwareUpdater::State state) { finished = state; });
    core.firmwareUpdater->hidId.set (SimulatedHidRig::idOf (unit));
    core.firmwareUpdater->start();

    ASSERT_TRUE (MessagePump::runUntil ([&] { return finished.has_value(); }));
    // The updater ends Failed and the unit received no report.
    EXPECT_EQ (finished, VEL2FirmwareUpdater::State::Failed);
    EXPECT_TRUE (unit.getWrittenReports().empty());
}
