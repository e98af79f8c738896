// The recordings that the simulated program puts on a transmitter's drive must read back, through
// the program's own readers, as what the scenario asked for.
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/formats/UGGEncoderAudioFormat.h"
#include "audio/formats/UGGEncoderAudioFormatReader.h"
#include "audio/library/MarkerList.h"
#include "audio/library/PeakFilePath.h"
#include "support/CaseName.h"
#include "support/fixtures/DriveRecording.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
struct DriveRecordingCase
{
    const char* name;
    DriveRecording recording;
    /** Samples per page of the recording's form: a recording ends on a whole page. */
    int pageSamples;

    friend void PrintTo (const DriveRecordingCase& c, std::ostream* out) { *out << c.name; }
};

class DriveRecordings : public ::testing::TestWithParam<DriveRecordingCase>
{
protected:
    DriveRecordings()
    {
        formats.registerFormat (new zelk::UGGEncoderAudioFormat(), false);
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
    }

    juce::AudioFormatManager formats;
    TestWavFile::TemporaryFolder folder;
    const juce::File file = folder.getChildFile ("REC00007.UGG");
};
} // namespace

TEST_P (DriveRecordings, ReadBackWithTheirLengthFormPeaksAndMarkers)
{
    const auto& c = GetParam();
    ASSERT_TRUE (c.recording.writeTo (file));

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    auto* recording = dynamic_cast<zelk::UGGEncoderAudioFormat::Reader*> (reader.get());
    ASSERT_NE (recording, nullptr);
    const auto asked = juce::roundToInt (c.recording.seconds * DriveRecording::sampleRate);
    EXPECT_GE (recording->lengthInSamples, asked);
    EXPECT_LT (recording->lengthInSamples, asked + c.pageSamples);
    EXPECT_EQ (recording->isPCM, !c.recording.compressed);

    const auto peaksPath = getPeakFilePath (file.getFullPathName());
    ASSERT_TRUE (juce::File (peaksPath).getFileName() == "PEA00007.EGG");
    std::unique_ptr<juce::AudioFormatReader> peaks (formats.createReaderFor (juce::File (peaksPath)));
    ASSERT_NE (peaks, nullptr);
    EXPECT_EQ (peaks->lengthInSamples, (asked + 3071) / 3072);

    // Every quarter second is a tone at 0.1 to 0.85 of full scale: its peaks lie in that range of
    // the peak byte (0 to 255), which a wrong scale or an empty page would leave.
    juce::AudioBuffer<float> values (1, (int) peaks->lengthInSamples);
    ASSERT_TRUE (peaks->read (&values, 0, values.getNumSamples(), 0, true, false));
    const auto range = values.findMinMax (0, 0, values.getNumSamples());
    EXPECT_GT (range.getStart(), 20.0f / 256.0f);
    EXPECT_LT (range.getEnd(), 230.0f / 256.0f);

    MarkerList markers;
    markers.sampleRate = DriveRecording::sampleRate;
    readMarkers (peaksPath, markers, formats);
    ASSERT_EQ (markers.positions.size(), c.recording.markerSeconds.size());

    // A marker stands at its second, to within the one peak (3072 samples) that the peaks file resolves.
    for (size_t i = 0; i < markers.positions.size(); ++i)
    {
        const auto expected = (juce::int64) c.recording.markerSeconds[i] * DriveRecording::sampleRate;
        EXPECT_LE (std::abs ((juce::int64) markers.positions[i] - expected), 3072) << "marker " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Forms,
                          DriveRecordings,
                          ::testing::Values (DriveRecordingCase{"compressedWithMarkers", {2.5, true, {1, 2}}, 3468},
                                             DriveRecordingCase{
                                                 "uncompressedWithMarkers", {75.2, false, {3, 61, 75}}, 1360},
                                             DriveRecordingCase{"uncompressedWithout", {0.3, false, {}}, 1360}),
                          CaseName());
