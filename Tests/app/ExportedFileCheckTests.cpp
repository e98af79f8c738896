// The judge of exported files says yes only to what is there: the exact length by sox, the rate and
// channels by ffprobe, and the cue points as the file's "cue " chunk holds them.
#include "simulated/ExportedFileCheck.h"
#include "support/CaseName.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Both writeCuedWav and the expected messages rest on this length: "oneFrameMore" asks for 4801
// and must be told "frames 4800, expected 4801".
constexpr int frames = 4800;

/** A stereo 24-bit WAV file of 4800 frames at 44.1 kHz with cue points at 100 and 2400, as JUCE writes it. */
juce::File writeCuedWav (const juce::File& folder)
{
    // JUCE's WAV writer turns these metadata keys into the file's "cue " chunk; offsets count
    // sample frames, so both cues, 100 and 2400, lie inside the 4800 frames written.
    juce::StringPairArray metadata;
    metadata.set ("NumCuePoints", "2");
    metadata.set ("Cue0Identifier", "0");
    metadata.set ("Cue0Offset", "100");
    metadata.set ("Cue1Identifier", "1");
    metadata.set ("Cue1Offset", "2400");

    const auto file = folder.getChildFile ("cued.wav");
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    // The writer is handed a raw pointer to the stream and takes it over only when it is created;
    // the final 0 picks the first quality option.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 2, 24, metadata, 0));

    // On failure the unique_ptr still owns the stream and deletes it here, and the returned empty
    // File fails the caller's existsAsFile assertion.
    if (writer == nullptr)
        return {};

    // The writer now owns the stream, so releasing it here keeps it from being deleted twice; this
    // must come after the null check.
    stream.release();
    const auto samples = TestWavFile::makeIndexSignal (2, frames);
    // The writer is destroyed on return, which finishes the file before the test reads it back.
    writer->writeFromAudioSampleBuffer (samples, 0, frames);
    return file;
}

struct CheckCase
{
    const char* name;
    const char* expectations; // JSON
    // An empty string means the check must succeed; any other text must equal the error message
    // exactly.
    const char* error;        // empty: passes

    // Lets gtest print a case by its name alone instead of dumping its bytes.
    friend void PrintTo (const CheckCase& c, std::ostream* out) { *out << c.name; }
};

class ExportedFileCheckTest : public ::testing::TestWithParam<CheckCase>
{
};
} // namespace

TEST_P (ExportedFileCheckTest, PassesWhatTheFileHoldsAndNamesWhatDiffers)
{
    TestWavFile::TemporaryFolder folder;
    const auto file = writeCuedWav (folder.getFolder());
    ASSERT_TRUE (file.existsAsFile());

    // Only the keys present are compared, so the empty object of "nothingAsked" passes.
    const auto result = ExportedFileCheck::check (file, juce::JSON::parse (GetParam().expectations));

    if (juce::String (GetParam().error).isEmpty())
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    else
        EXPECT_EQ (result.getErrorMessage(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P (
    Table,
    ExportedFileCheckTest,
    ::testing::Values (
        CheckCase{"allThatHolds", R"({"frames": 4800, "rate": 44100, "channels": 2, "cues": [100, 2400]})", ""},
        CheckCase{"nothingAsked", R"({})", ""},
        CheckCase{"oneFrameMore", R"({"frames": 4801})", "frames 4800, expected 4801"},
        CheckCase{"otherRate", R"({"rate": 48000})", "rate 44100, expected 48000"},
        CheckCase{"mono", R"({"channels": 1})", "channels 2, expected 1"},
        CheckCase{"cuesMissing", R"({"cues": []})", "cues [100, 2400], expected []"},
        CheckCase{"cueElsewhere", R"({"cues": [100, 2401]})", "cues [100, 2400], expected [100, 2401]"},
        CheckCase{"framesNotWhole", R"({"frames": "many"})", "expected \"frames\": a whole number"}),
    CaseName());

TEST (ExportedFileCheck, ACueListIsOnlyForWavFiles)
{
    TestWavFile::TemporaryFolder folder;
    const auto wav = writeCuedWav (folder.getFolder());
    const auto mp3 = folder.getChildFile ("cued.mp3");
    ASSERT_TRUE (wav.copyFileTo (mp3));

    // The copy holds the same WAV bytes, so only the .mp3 name differs, and even an empty cue list
    // is refused with this message.
    EXPECT_EQ (ExportedFileCheck::check (mp3, juce::JSON::parse (R"({"cues": []})")).getErrorMessage(),
               "expected \"cues\": a list of sample offsets, for a WAV file");
}
