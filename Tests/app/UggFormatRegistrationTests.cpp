/*
 * Checks that the device core's format manager lists WAV first and UGG second. It also checks that
 * a PCM UGG file, written with 2000 copies of one sample value, opens through the UGG reader with
 * the expected length and that value scaled to float.
 */
#include "audio/formats/UGGEncoderAudioFormatReader.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/fixtures/UggFileWriter.h"

#include <gtest/gtest.h>

TEST (AppCoreFormats, OpensRecordingsThroughTheUggFormatRegisteredAfterWav)
{
    NullDeviceCore test;

    auto& formats = *test.core->formatManager;
    ASSERT_GE (formats.getNumKnownFormats(), 2);
    EXPECT_EQ (formats.getKnownFormat (0)->getFormatName(), "WAV file");
    EXPECT_EQ (formats.getKnownFormat (1)->getFormatName(), "UGG file");

    juce::TemporaryFile temp (".UGG");
    UggFileWriter::Options pcm;
    pcm.header = UggFileWriter::Header::pcmLongTag;
    const auto recording = UggFileWriter::makePcm (std::vector<std::int32_t> (2000, 0x12345600), pcm);
    ASSERT_TRUE (UggFileWriter::write (temp.getFile(), recording));

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (temp.getFile()));
    auto* ugg = dynamic_cast<zelk::UGGEncoderAudioFormat::Reader*> (reader.get());
    ASSERT_NE (ugg, nullptr);
    EXPECT_TRUE (ugg->isPCM);
    EXPECT_EQ (reader->lengthInSamples, 2 * 1360);

    juce::AudioBuffer<float> buffer (1, 100);
    // Reads 100 samples from file position 10 into channel 0, using the reader's left channel
    // only.
    ASSERT_TRUE (reader->read (&buffer, 0, 100, 10, true, false));
    // The 32-bit sample divided by 2^31 is the float the reader should produce.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 50), (float) (0x12345600 / 2147483648.0));
}
