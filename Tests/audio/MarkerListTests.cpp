/*
 * Tests readMarkers and readRecordingInfo on three kinds of input: peaks files built with
 * EggFileWriter, WAV files carrying cue points, and a stub ".wav" format whose reader hands back
 * chosen metadata. readMarkers replaces the list's positions. When the list has a rate, it scales
 * positions to that rate, and when the rate is 0 it adopts the file's rate. The tests cover that
 * scaling, an unreadable file, a cue count larger than the points present, and how counts and
 * offsets are parsed from metadata strings. readRecordingInfo is checked to read only existing
 * files whose extension is spelled as expected and whose format is registered.
 */
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/library/MarkerList.h"
#include "audio/library/RecordingInfo.h"
#include "support/CaseName.h"
#include "support/fixtures/ByteWriter.h"
#include "support/fixtures/EggFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Positions = std::vector<std::uint64_t>;

class MarkerFiles : public ::testing::Test
{
protected:
    MarkerFiles()
    {
        // The manager owns the registered formats. Neither is made the default.
        formats.registerFormat (new juce::WavAudioFormat(), false);
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
    }

    // The temporary file's path is used as a folder, created before each test.
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }

    juce::File child (const char* name) const { return folder.getFile().getChildFile (name); }

    /** A peaks file whose records 1 and 8 are markers. */
    juce::String writeEggWithMarkersAt1And8 (const char* name = "PEA00001.EGG")
    {
        using W = EggFileWriter;
        const auto file = child (name);
        EXPECT_TRUE (W().addPeaks ({1, 2, 3})
                         .addRecords ({W::marker, W::plain, W::plain, W::plain})
                         .addRecords ({W::plain, W::plain, W::plain, W::marker, W::plain})
                         .writeTo (file));
        return file.getFullPathName();
    }

    /** A 48 kHz WAV file written by the framework, with cue points at these sample offsets. */
    juce::String writeWavWithCues (const std::vector<int>& offsets)
    {
        const auto file = child ("cues.wav");
        juce::StringPairArray metadata;
        // The keys follow the names the framework's WAV writer turns into a cue chunk.
        metadata.set ("NumCuePoints", juce::String ((int) offsets.size()));

        for (size_t i = 0; i < offsets.size(); ++i)
        {
            metadata.set ("Cue" + juce::String ((int) i) + "Identifier", juce::String ((int) i + 1));
            metadata.set ("Cue" + juce::String ((int) i) + "Offset", juce::String (offsets[i]));
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, metadata, 0));
        EXPECT_NE (writer, nullptr);
        juce::AudioBuffer<float> silence (1, 96000);
        silence.clear();
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples()));
        return file.getFullPathName();
    }

    juce::TemporaryFile folder;
    juce::AudioFormatManager formats;
};

struct RateCase
{
    const char* name;
    double requestedRate;
    double expectedRate;
    Positions expected;
};

class EggMarkerRates : public MarkerFiles, public ::testing::WithParamInterface<RateCase>
{
};
} // namespace

TEST_P (EggMarkerRates, LandOnTheirSecondInTheRateAskedFor)
{
    const auto& c = GetParam();
    MarkerList markers;
    markers.sampleRate = c.requestedRate;
    markers.positions = {7, 7, 7}; // replaced, not appended to

    readMarkers (writeEggWithMarkersAt1And8(), markers, formats);

    EXPECT_EQ (markers.positions, c.expected);
    EXPECT_EQ (markers.sampleRate, c.expectedRate);
}

// The file yields 15 and 125 at 15.625 Hz, which scale by truncation. For example, 15 * 48000 /
// 15.625 = 46080 and 15 * 44100 / 15.625 = 42336. With a rate of 0, the list takes 15.625 and
// keeps 15 and 125.
INSTANTIATE_TEST_SUITE_P (Rates,
                          EggMarkerRates,
                          ::testing::Values (RateCase{"output48k", 48000.0, 48000.0, {46080, 384000}},
                                             RateCase{"fileRate", 0.0, 15.625, {15, 125}},
                                             RateCase{"output96k", 96000.0, 96000.0, {92160, 768000}},
                                             RateCase{"output44k1", 44100.0, 44100.0, {42336, 352800}}),
                          CaseName());

TEST_F (MarkerFiles, AFileWithoutMarkersGivesAnEmptyList)
{
    const auto file = child ("PEA00002.EGG");
    ASSERT_TRUE (EggFileWriter().addPeaks ({1, 2}).addRecords ({EggFileWriter::plain}).writeTo (file));

    MarkerList markers;
    markers.positions = {1};
    readMarkers (file.getFullPathName(), markers, formats);

    EXPECT_TRUE (markers.positions.empty());
    // An empty result still sets the rate from the file.
    EXPECT_EQ (markers.sampleRate, 15.625);
}

TEST_F (MarkerFiles, AFileThatCannotBeReadLeavesTheRateAlone)
{
    MarkerList markers;
    markers.positions = {1};
    readMarkers (child ("PEA99999.EGG").getFullPathName(), markers, formats);

    // A missing file clears the positions but leaves the rate at 0.
    EXPECT_TRUE (markers.positions.empty());
    EXPECT_EQ (markers.sampleRate, 0.0);
}

TEST_F (MarkerFiles, WavCuePointsAreScaledToTheListRate)
{
    MarkerList markers;
    markers.sampleRate = 44100.0;
    readMarkers (writeWavWithCues ({1000, 48000, 90000}), markers, formats);

    // Scaling truncates. For example, 1000 * 44100 / 48000 = 918.75 gives 918, and 90000 gives
    // 82687.5, which becomes 82687.
    EXPECT_EQ (markers.positions, (Positions{918, 44100, 82687}));
}

TEST_F (MarkerFiles, AWavCueCountBeyondItsCuePointsIsNotTrusted)
{
    // The cue chunk claims 2^31 - 1 cue points but holds two.
    ByteWriter w;
    w.text ("RIFF").u32 (0).text ("WAVE");
    w.text ("fmt ").u32 (16).u16 (1).u16 (1).u32 (48000).u32 (96000).u16 (2).u16 (16);
    w.text ("data").u32 (4).zeros (4);
    w.text ("cue ").u32 (4 + 2 * 24).u32 (0x7FFFFFFF);

    for (std::uint32_t offset : {480u, 960u})
        w.u32 (1).u32 (offset).text ("data").u32 (0).u32 (0).u32 (offset);

    // The RIFF size is patched in once all chunks are appended.
    const auto size = (std::uint32_t) w.bytes.size() - 8;
    std::memcpy (w.bytes.data() + 4, &size, 4);
    const auto file = child ("claims.wav");
    ASSERT_TRUE (w.saveTo (file));

    MarkerList markers;
    readMarkers (file.getFullPathName(), markers, formats);

    EXPECT_EQ (markers.positions, (Positions{480, 960}));
}

namespace
{
/** A format for ".wav" files whose readers carry the metadata given, at 1000 Hz. */
class MetadataFormat : public juce::AudioFormat
{
public:
    explicit MetadataFormat (juce::StringPairArray metadataToGive)
        : juce::AudioFormat ("Metadata", ".wav"), metadata (std::move (metadataToGive))
    {
    }

    juce::Array<int> getPossibleSampleRates() override { return {1000}; }
    juce::Array<int> getPossibleBitDepths() override { return {16}; }
    bool canDoStereo() override { return false; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool) override
    {
        struct Reader : juce::AudioFormatReader
        {
            Reader (juce::InputStream* in, const juce::StringPairArray& values)
                : juce::AudioFormatReader (in, "Metadata")
            {
                sampleRate = 1000.0;
                numChannels = 1;
                metadataValues = values;
            }

            bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
        };

        return new Reader (stream, metadata);
    }

    juce::AudioFormatWriter*
    createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    juce::StringPairArray metadata;
};

struct MetadataCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> metadata;
    Positions expected;
};

class MarkerMetadata : public ::testing::TestWithParam<MetadataCase>
{
};
} // namespace

TEST_P (MarkerMetadata, IsReadAsCReadsNumbersAndBoundedByTheOffsetsPresent)
{
    juce::StringPairArray metadata;

    for (const auto& [key, value] : GetParam().metadata)
        metadata.set (key, value);

    juce::TemporaryFile file (".wav");
    // The contents do not matter. The stub reader never reads them.
    ASSERT_TRUE (file.getFile().replaceWithText ("x"));
    juce::AudioFormatManager formats;
    formats.registerFormat (new MetadataFormat (metadata), false);

    MarkerList markers;
    readMarkers (file.getFile().getFullPathName(), markers, formats);

    EXPECT_EQ (markers.positions, GetParam().expected);
    // The list had no rate, so it takes the reader's 1000 Hz.
    EXPECT_EQ (markers.sampleRate, 1000.0);
}

// The count is read like a C number: leading space and sign, then digits up to the first
// non-digit, so " +2 cues" gives 2 and "x" gives 0. The count is bounded by the offsets present,
// and a negative claim gives none. Offsets wrap into unsigned 32 bits, so -1 becomes 4294967295
// and 4294967296 becomes 0. Keys match without regard to case, and only "CueNOffset" keys count.
INSTANTIATE_TEST_SUITE_P (
    Metadata,
    MarkerMetadata,
    ::testing::Values (
        MetadataCase{"plain", {{"NumCuePoints", "2"}, {"Cue0Offset", "10"}, {"Cue1Offset", "20"}}, {10, 20}},
        MetadataCase{"fewerClaimed", {{"NumCuePoints", "1"}, {"Cue0Offset", "10"}, {"Cue1Offset", "20"}}, {10}},
        MetadataCase{
            "hugeClaim", {{"NumCuePoints", "2147483647"}, {"Cue0Offset", "10"}, {"Cue1Offset", "20"}}, {10, 20}},
        MetadataCase{"beyond64Bits", {{"NumCuePoints", "99999999999999999999999"}, {"Cue0Offset", "10"}}, {10}},
        MetadataCase{"negativeClaim", {{"NumCuePoints", "-2"}, {"Cue0Offset", "10"}}, {}},
        MetadataCase{"noCount", {{"Cue0Offset", "10"}}, {}},
        MetadataCase{"leadingDigitsOnly",
                     {{"NumCuePoints", " +2 cues"}, {"Cue0Offset", " 12xyz"}, {"Cue1Offset", "x"}},
                     {12, 0}},
        MetadataCase{
            "offsetsAsUnsigned32",
            {{"NumCuePoints", "3"}, {"Cue0Offset", "-1"}, {"Cue1Offset", "4294967296"}, {"Cue2Offset", "3000000000"}},
            {4294967295u, 0, 3000000000u}},
        MetadataCase{"keysWithoutCase", {{"numcuepoints", "1"}, {"CUE0OFFSET", "33"}}, {33}},
        MetadataCase{"otherCueKeysAreNotOffsets",
                     {{"NumCuePoints", "5"},
                      {"Cue0Offset", "10"},
                      {"Cue0Order", "1"},
                      {"Cue1Identifier", "2"},
                      {"CueOffset", "3"}},
                     {10}}),
    CaseName());

namespace
{
struct InfoCase
{
    const char* name;
    const char* target; // a name in the folder, or "" for the empty path
    bool registerEgg;
    double expectedRate; // -1: the outputs stay as they were
};

class RecordingInfoRead : public MarkerFiles, public ::testing::WithParamInterface<InfoCase>
{
};
} // namespace

TEST_P (RecordingInfoRead, ReadsOnlyKnownExtensionsOfExistingFiles)
{
    const auto& c = GetParam();
    // Fixtures: an upper-case and a lower-case EGG, a WAV with one cue and its upper-case copy, a
    // folder named like an EGG, and a ".wav" that is not RIFF.
    writeEggWithMarkersAt1And8 ("PEA1.EGG");
    writeEggWithMarkersAt1And8 ("PEA2.egg");
    writeWavWithCues ({100});
    ASSERT_TRUE (child ("cues.wav").copyFileTo (child ("cues.WAV")));
    ASSERT_TRUE (child ("PEA3.EGG").createDirectory());
    ASSERT_TRUE (child ("broken.wav").replaceWithText ("not a RIFF file"));

    juce::AudioFormatManager onlyWav;
    onlyWav.registerFormat (new juce::WavAudioFormat(), false);

    juce::StringPairArray metadata;
    metadata.set ("Untouched", "yes");
    double rate = -1.0;
    const juce::String path = *c.target != 0 ? child (c.target).getFullPathName() : juce::String();
    readRecordingInfo (path, metadata, rate, c.registerEgg ? formats : onlyWav);

    EXPECT_EQ (rate, c.expectedRate);

    // When expectedRate is -1, both outputs must be unchanged. Otherwise the WAV gives one cue
    // point and the EGG gives two markers.
    if (c.expectedRate < 0)
        EXPECT_EQ (metadata["Untouched"], "yes");
    else
        EXPECT_EQ (metadata["NumCuePoints"], c.expectedRate == 48000.0 ? "1" : "2");
}

// Only ".EGG" and ".wav" spelled exactly are read, and an EGG file needs its format registered.
INSTANTIATE_TEST_SUITE_P (Paths,
                          RecordingInfoRead,
                          ::testing::Values (InfoCase{"egg", "PEA1.EGG", true, 15.625},
                                             InfoCase{"wav", "cues.wav", true, 48000.0},
                                             InfoCase{"emptyPath", "", true, -1},
                                             InfoCase{"missing", "PEA9.EGG", true, -1},
                                             InfoCase{"folder", "PEA3.EGG", true, -1},
                                             InfoCase{"lowerCaseEgg", "PEA2.egg", true, -1},
                                             InfoCase{"upperCaseWav", "cues.WAV", true, -1},
                                             InfoCase{"eggNotRegistered", "PEA1.EGG", false, -1},
                                             InfoCase{"noReader", "broken.wav", true, -1}),
                          CaseName());
