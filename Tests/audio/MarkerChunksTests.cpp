/*
 * Tests writeMarkerChunks, which adds a "cue " chunk and an "adtl" LIST of labels to an existing
 * WAV file. The function rescales positions from the marker list's rate to the file's rate. The
 * tests read the result back through a RIFF walker and through the framework's WAV reader. They
 * check the cue records, the label text, the exact growth of a small file, cases that must leave
 * the file byte for byte unchanged, a full disk that must not change the form size, and an RF64
 * file whose ds64 sizes are updated instead.
 */
#include "audio/formats/MarkerChunks.h"
#include "support/CaseName.h"
#include "support/fakes/FileSizeLimit.h"
#include "support/fixtures/ByteWriter.h"
#include "support/fixtures/ExternalDecoders.h"
#include "support/fixtures/RiffWalker.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

namespace
{
// A WAV file of silence from JUCE's own writer, at the given rate and sample format.
bool writeWav (const juce::File& file, double rate, int channels, int bits, int frames)
{
    // Silence keeps the sample data irrelevant, so only the chunk layout is tested.
    juce::AudioBuffer<float> silence (channels, frames);
    silence.clear();
    return TestWavFile::write (file, silence, rate, bits);
}

MarkerList makeMarkers (double rate, std::vector<std::uint64_t> positions)
{
    MarkerList markers;
    markers.sampleRate = rate;
    markers.positions = std::move (positions);
    return markers;
}

// The file's bytes (none for a folder or a missing file).
std::vector<std::uint8_t> bytesOf (const juce::File& file)
{
    // loadFileAsData leaves the block empty for a folder or a missing file, which gives an empty
    // vector for the before-and-after comparison.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return block.isEmpty() ? std::vector<std::uint8_t>() : std::vector<std::uint8_t> (data, data + block.getSize());
}

std::string path (const juce::File& f)
{
    return f.getFullPathName().toStdString();
}

class MarkerChunksTest : public ::testing::Test
{
protected:
    juce::File child (const char* name) const { return folder.getChildFile (name); }

    // Each test gets its own temporary folder, and child() names files inside it.
    TestWavFile::TemporaryFolder folder;
};

// positions are at listRate, and expected holds the offsets those positions should become at
// fileRate.
struct CueCase
{
    const char* name;
    double listRate;
    std::vector<std::uint64_t> positions;
    double fileRate;
    std::vector<std::uint32_t> expected;
};

class MarkerCues : public MarkerChunksTest, public ::testing::WithParamInterface<CueCase>
{
};
} // namespace

TEST_P (MarkerCues, AreWrittenAtTheFileRateAndReadBackByJuce)
{
    const auto& c = GetParam();
    const auto file = child ("take.wav");
    ASSERT_TRUE (writeWav (file, c.fileRate, 2, 24, 1000));

    writeMarkerChunks (file.getFullPathName(), makeMarkers (c.listRate, c.positions));

    const auto walk = walkRiff (path (file));
    ASSERT_TRUE (walk.ok);
    // The RIFF size must equal the file length minus its 8-byte header, so it has to cover the
    // appended chunks.
    EXPECT_EQ (walk.formSize, walk.fileLength - 8);

    const auto* cue = walk.find ("cue ");
    ASSERT_NE (cue, nullptr);
    const auto n = c.expected.size();
    // The cue body is a 4-byte count plus 24 bytes per point. For example, 3 points give 76.
    ASSERT_EQ (cue->size, 4 + 24 * n);
    EXPECT_EQ (readLE32 (cue->body, 0), n);

    for (size_t i = 0; i < n; ++i)
    {
        // Each record holds an identifier counted from 0, the position, the chunk id "data", two
        // zero start fields, and the position again as the sample offset.
        const auto at = 4 + 24 * i;
        EXPECT_EQ (readLE32 (cue->body, at), i);
        EXPECT_EQ (readLE32 (cue->body, at + 4), c.expected[i]);
        EXPECT_EQ (std::string (cue->body.begin() + (long) at + 8, cue->body.begin() + (long) at + 12), "data");
        EXPECT_EQ (readLE32 (cue->body, at + 12), 0u);
        EXPECT_EQ (readLE32 (cue->body, at + 16), 0u);
        EXPECT_EQ (readLE32 (cue->body, at + 20), c.expected[i]);
    }

    const auto* list = walk.find ("LIST");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->listType, "adtl");
    // One label per cue point.
    ASSERT_EQ (list->children.size(), n);

    // The framework's reader finds the same cue points.
    auto reader = ExternalDecoders::openWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 1000);
    EXPECT_EQ (reader->metadataValues["NumCuePoints"].getIntValue(), (int) n);

    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ (reader->metadataValues["Cue" + juce::String (i) + "Offset"].getLargeIntValue(),
                   (juce::int64) c.expected[i]);
}

// For example, 48000 at 48 kHz becomes 48000 * 44100 / 48000 = 44100, and 125 at 15.625 Hz becomes
// 125 * 48000 / 15.625 = 384000. A position past 32 bits is clamped to 0xFFFFFFFF.
INSTANTIATE_TEST_SUITE_P (
    Rates,
    MarkerCues,
    ::testing::Values (CueCase{"from48kInto44k1", 48000.0, {0, 48000, 96000}, 44100.0, {0, 44100, 88200}},
                       CueCase{"sameRate", 44100.0, {5, 12345}, 44100.0, {5, 12345}},
                       CueCase{"peakRateInto48k", 15.625, {15, 125}, 48000.0, {46080, 384000}},
                       CueCase{"beyond32Bits", 1.0, {5000000000ull}, 1.0, {0xFFFFFFFFu}}),
    CaseName());

struct LabelCase
{
    int number;
    const char* text; // 8 bytes
};

class MarkerLabels : public MarkerChunksTest, public ::testing::WithParamInterface<LabelCase>
{
};

TEST_P (MarkerLabels, NumberFromOneWithFourSpacesCutAtEightBytes)
{
    const auto file = child ("labels.wav");
    ASSERT_TRUE (writeWav (file, 48000.0, 1, 24, 10));
    // 1000 markers, all at 0, so the labels reach four digits.
    writeMarkerChunks (file.getFullPathName(), makeMarkers (48000.0, std::vector<std::uint64_t> (1000, 0)));

    const auto walk = walkRiff (path (file));
    const auto* list = walk.find ("LIST");
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->children.size(), 1000u);

    // Label N sits at index N - 1 and names cue id N - 1. Its body is a 4-byte id plus 8 text
    // bytes.
    const auto& label = list->children[(size_t) GetParam().number - 1];
    EXPECT_EQ (label.id, "labl");
    ASSERT_EQ (label.size, 12u);
    EXPECT_EQ (readLE32 (label.body, 0), (std::uint32_t) GetParam().number - 1);
    EXPECT_EQ (std::string (label.body.begin() + 4, label.body.end()), std::string (GetParam().text, 8));
}

// The text is the number, with at least two digits, followed by four spaces and zero-padded to 8
// bytes. For example, "100" plus four spaces is 7 bytes plus one zero, and "1000" plus four spaces
// fills all 8.
INSTANTIATE_TEST_SUITE_P (Numbers,
                          MarkerLabels,
                          ::testing::Values (LabelCase{1, "01    \0\0"},
                                             LabelCase{99, "99    \0\0"},
                                             LabelCase{100, "100    \0"},
                                             LabelCase{1000, "1000    "}),
                          [] (const auto& info) { return "label" + std::to_string (info.param.number); });

TEST_F (MarkerChunksTest, OneMarkerOnA1000ByteFileAddsTheTwoChunks)
{
    ByteWriter w;
    // A 44-byte header and 956 bytes of data make 1000 bytes, so the RIFF size is 1000 - 8 = 992.
    w.text ("RIFF").u32 (992).text ("WAVE");
    w.text ("fmt ").u32 (16).u16 (1).u16 (1).u32 (8000).u32 (16000).u16 (2).u16 (16);
    w.text ("data").u32 (1000 - 44).zeros (1000 - 44);
    const auto file = child ("small.wav");
    ASSERT_TRUE (w.saveTo (file));

    writeMarkerChunks (file.getFullPathName(), makeMarkers (8000.0, {7}));

    // The cue chunk is 8 + (4 + 24) bytes. The LIST is 8 + 4 bytes for "adtl" plus a 20-byte labl
    // chunk (8 + 12), which gives 1056 in all.
    EXPECT_EQ (file.getSize(), 1000 + (8 + 28) + (8 + 4 + 20));
    const auto walk = walkRiff (path (file));
    ASSERT_TRUE (walk.ok);
    EXPECT_EQ (walk.formSize, walk.fileLength - 8);
}

namespace
{
struct SkipCase
{
    const char* name;
    const char* fileName;
    // Selects what exists at the path before the call.
    enum Content
    {
        juceWav,
        noFormat,
        rateZero,
        folder,
        missing
    } content;
    double listRate;
    std::vector<std::uint64_t> positions;
};

class MarkerChunksSkip : public MarkerChunksTest, public ::testing::WithParamInterface<SkipCase>
{
};
} // namespace

TEST_P (MarkerChunksSkip, LeavesTheFileAsItWas)
{
    const auto& c = GetParam();
    const auto file = child (c.fileName);
    ByteWriter w;

    switch (c.content)
    {
        case SkipCase::juceWav:
            ASSERT_TRUE (writeWav (file, 48000.0, 2, 24, 100));
            break;
        case SkipCase::noFormat:
            // A RIFF WAVE file with a data chunk but no fmt chunk.
            ASSERT_TRUE (w.text ("RIFF").u32 (12).text ("WAVE").text ("data").u32 (0).saveTo (file));
            break;
        case SkipCase::rateZero:
            // A fmt chunk whose sample rate field is 0.
            w.text ("RIFF").u32 (36).text ("WAVE").text ("fmt ").u32 (16).u16 (1).u16 (1).u32 (0);
            ASSERT_TRUE (w.u32 (0).u16 (2).u16 (16).text ("data").u32 (0).saveTo (file));
            break;
        case SkipCase::folder:
            ASSERT_TRUE (file.createDirectory());
            break;
        case SkipCase::missing:
            break;
    }

    const auto before = bytesOf (file);
    writeMarkerChunks (file.getFullPathName(), makeMarkers (c.listRate, c.positions));
    EXPECT_EQ (bytesOf (file), before);
    // A missing file must not be created.
    EXPECT_EQ (file.exists(), c.content != SkipCase::missing);
}

// Only the lower-case ".wav" extension is handled, so "take.WAV" and ".mp3" stay untouched. So do
// an empty marker list, a list rate of 0, a file without fmt, a file rate of 0, a folder and a
// missing path.
INSTANTIATE_TEST_SUITE_P (Cases,
                          MarkerChunksSkip,
                          ::testing::Values (SkipCase{"capitalExtension", "take.WAV", SkipCase::juceWav, 48000.0, {1}},
                                             SkipCase{"mp3Extension", "take.mp3", SkipCase::juceWav, 48000.0, {1}},
                                             SkipCase{"noMarkers", "take.wav", SkipCase::juceWav, 48000.0, {}},
                                             SkipCase{"listRateZero", "take.wav", SkipCase::juceWav, 0.0, {1}},
                                             SkipCase{"noFormatChunk", "take.wav", SkipCase::noFormat, 48000.0, {1}},
                                             SkipCase{"fileRateZero", "take.wav", SkipCase::rateZero, 48000.0, {1}},
                                             SkipCase{"folder", "take.wav", SkipCase::folder, 48000.0, {1}},
                                             SkipCase{"missing", "take.wav", SkipCase::missing, 48000.0, {1}}),
                          CaseName());

TEST_F (MarkerChunksTest, EmptyPathDoesNothing)
{
    // Neither an empty path nor a relative one is resolved against the working directory.
    writeMarkerChunks ({}, makeMarkers (48000.0, {1}));
    writeMarkerChunks ("relative.wav", makeMarkers (48000.0, {1}));
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative.wav").exists());
}

TEST_F (MarkerChunksTest, AFullDiskLeavesTheFormSizeAsItWas)
{
    const auto file = child ("full.wav");
    ASSERT_TRUE (writeWav (file, 48000.0, 2, 24, 100));
    const auto before = walkRiff (path (file));

    {
        // The limit sits in a block so its destructor lifts it before the file is read back. The
        // limit leaves room for 20 more bytes, so the cue chunk write fails partway through.
        FileSizeLimit limit ((std::uint64_t) file.getSize() + 20); // room for part of the cue chunk only
        ASSERT_TRUE (limit.isActive());
        writeMarkerChunks (file.getFullPathName(), makeMarkers (48000.0, {1, 2, 3}));
    }

    const auto after = walkRiff (path (file));
    // The form size must be unchanged after the failed append, so the reader still sees 100 frames
    // and no cue points.
    EXPECT_EQ (after.formSize, before.formSize);
    auto reader = ExternalDecoders::openWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);
    EXPECT_FALSE (reader->metadataValues.containsKey ("NumCuePoints"));
}

TEST_F (MarkerChunksTest, AnRf64FileGetsItsMarkersInsideTheForm)
{
    ByteWriter w;
    w.text ("RF64").u32 (0xFFFFFFFFu).text ("WAVE").text ("ds64").u32 (28);
    // The RIFF size of 80 counts "WAVE" (4), ds64 (36), fmt (24), the data header (8) and 8 data
    // bytes. It is followed by a data size of 8, a sample count of 2 and an empty table.
    w.u64 (4 + 36 + 24 + 8 + 8).u64 (8).u64 (2).u32 (0);
    w.text ("fmt ").u32 (16).u16 (1).u16 (2).u32 (48000).u32 (192000).u16 (4).u16 (16);
    w.text ("data").u32 (0xFFFFFFFFu).zeros (8);
    const auto file = child ("big.wav");
    ASSERT_TRUE (w.saveTo (file));

    writeMarkerChunks (file.getFullPathName(), makeMarkers (48000.0, {1}));

    const auto walk = walkRiff (path (file));
    ASSERT_TRUE (walk.ok);
    ASSERT_NE (walk.find ("cue "), nullptr);
    // The 64-bit RIFF size in ds64 tracks the new length, while the 32-bit form size stays
    // 0xFFFFFFFF.
    EXPECT_EQ (readLE64 (walk.find ("ds64")->body, 0), walk.fileLength - 8);
    EXPECT_EQ (walk.formSize, 0xFFFFFFFFu);
}
