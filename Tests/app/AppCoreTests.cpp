#include "app/AppCore.h"
#include "support/NullAudioDeviceType.h"

#include <gtest/gtest.h>

namespace
{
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

TEST_P (AppCoreOutput, OpensAt48kOrFallsBackTo44k1)
{
    const auto& c = GetParam();
    NullAudioDeviceType::Options options;
    options.refusedRates = c.refusedRates;
    options.manualPacing = true;
    auto type = std::make_unique<NullAudioDeviceType> (options);
    auto& nullType = *type;

    AppCore::Backends backends;
    backends.audioDeviceType = std::move (type);
    AppCore core (std::move (backends));

    EXPECT_EQ (core.deviceState.sampleRate.get(), c.expectedRate);
    EXPECT_EQ (core.deviceState.bufferSize.get(), c.expectedBufferSize);
    EXPECT_EQ (nullType.getOpenDevice() != nullptr, c.expectedRate > 0);

    if (auto* device = nullType.getOpenDevice())
        device->renderBlock(); // the callback runs without a player and leaves silence
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          AppCoreOutput,
                          ::testing::Values (OpenCase{"accepted", {}, 48000.0, 1024},
                                             OpenCase{"refuses48k", {48000.0}, 44100.0, 1024},
                                             OpenCase{"refusesBoth", {48000.0, 44100.0}, 0.0, 0}),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (AppCore, StartsTheBackgroundThreadAndRegistersWav)
{
    NullAudioDeviceType::Options options;
    options.manualPacing = true;
    AppCore::Backends backends;
    backends.audioDeviceType = std::make_unique<NullAudioDeviceType> (options);
    AppCore core (std::move (backends));

    EXPECT_TRUE (core.backgroundThread->isThreadRunning());
    EXPECT_EQ (core.backgroundThread->getThreadName(), "Zelk Corvane Background");
    ASSERT_GE (core.formatManager->getNumKnownFormats(), 1);
    EXPECT_NE (core.formatManager->findFormatForFileExtension (".wav"), nullptr);
}

TEST (AppCore, RunsWithoutAnyOutputDevice)
{
    NullAudioDeviceType::Options options;
    options.deviceNames = {};
    AppCore::Backends backends;
    backends.audioDeviceType = std::make_unique<NullAudioDeviceType> (options);
    AppCore core (std::move (backends));

    EXPECT_EQ (core.deviceState.sampleRate.get(), 0.0);
    EXPECT_EQ (core.deviceState.bufferSize.get(), 0u);
    EXPECT_EQ (core.deviceManager.getCurrentAudioDevice(), nullptr);
}

TEST (AppCore, ThePacedDeviceCallsTheCallbackUntilTheCoreGoes)
{
    AppCore::Backends backends;
    backends.audioDeviceType = std::make_unique<NullAudioDeviceType>();
    auto core = std::make_unique<AppCore> (std::move (backends));

    auto* device = core->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isPlaying());
    core.reset(); // removes the callback first, then stops the device; must not hang or crash
}

TEST (AppCore, RegistersTheMp3WriterLast)
{
    NullAudioDeviceType::Options options;
    options.manualPacing = true;
    AppCore::Backends backends;
    backends.audioDeviceType = std::make_unique<NullAudioDeviceType> (options);
    AppCore core (std::move (backends));

    auto* mp3 = core.formatManager->findFormatForFileExtension (".mp3");
    ASSERT_NE (mp3, nullptr);
    EXPECT_EQ (mp3->getFormatName(), "MP3 file");
    EXPECT_EQ (core.formatManager->getKnownFormat (core.formatManager->getNumKnownFormats() - 1), mp3);
}
