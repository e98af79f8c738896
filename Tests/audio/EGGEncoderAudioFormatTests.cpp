/*
 * Checks the reader of EGG peak files: Ogg pages whose peak pages hold one byte per 3072 samples
 * of a 48 kHz recording, and whose record pages may mark cue points. The fixture writes an
 * EggFileWriter's pages into a temporary folder and opens them with the format. readBack reads the
 * length plus two samples, so the tests can see what comes back past the end, and cueOffsets turns
 * the cue metadata back into a list. The tests cover the format's fixed properties, how peak bytes
 * become sample words, where the length comes from, which records mark and where they stand, and
 * malformed or truncated input that must neither crash nor lose the sound pages.
 */
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "support/CaseName.h"
#include "support/fixtures/EggFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Record = EggFileWriter::Record;

struct ReadBack
{
    juce::int64 length = 0;
    std::vector<int> samples; // the first `length + 2` samples, to show what lies past the end
    juce::StringPairArray metadata;
};

class EggReaderTest : public ::testing::Test
{
protected:
    // TemporaryFile only names a path; the directory must exist before open writes a file into it.
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }

    std::unique_ptr<juce::AudioFormatReader> open (const EggFileWriter& writer)
    {
        const auto file = folder.getFile().getChildFile ("PEA00001.EGG");
        EXPECT_TRUE (writer.writeTo (file));
        // With the ownership flag set, the reader owns the stream, and if no reader can be made
        // the format deletes it, so nothing leaks either way.
        return std::unique_ptr<juce::AudioFormatReader> (
            format.createReaderFor (new juce::FileInputStream (file), true));
    }

    ReadBack readBack (const EggFileWriter& writer)
    {
        ReadBack result;
        auto reader = open (writer);

        // Without a reader the test is failed but an empty result is still returned, so the
        // caller's comparisons report the mismatch instead of dereferencing null.
        if (reader == nullptr)
        {
            ADD_FAILURE() << "no reader";
            return result;
        }

        result.length = reader->lengthInSamples;
        result.metadata = reader->metadataValues;
        // Filled with -1 first, so any slot the reader leaves unwritten shows up; the two slots
        // beyond the length must come back as 0.
        result.samples.assign ((size_t) result.length + 2, -1);
        // One destination channel, filled from file sample 0 into index 0.
        int* channels[] = {result.samples.data()};
        EXPECT_TRUE (reader->readSamples (channels, 1, 0, 0, (int) result.samples.size()));
        return result;
    }

    static std::vector<juce::String> cueOffsets (const juce::StringPairArray& metadata)
    {
        std::vector<juce::String> offsets;
        // A missing count reads as 0 and a missing offset as "missing", so absent or partial cue
        // metadata makes the compared list differ.
        const auto count = metadata.getValue ("NumCuePoints", "0").getIntValue();

        for (int i = 0; i < count; ++i)
            offsets.push_back (metadata.getValue ("Cue" + juce::String (i) + "Offset", "missing"));

        return offsets;
    }

    juce::TemporaryFile folder;
    zelk::EGGEncoderAudioFormat format;
};

struct ValidityCase
{
    const char* name;
    Record record;
    bool isMarker;
};

class EggMarkerValidity : public EggReaderTest, public ::testing::WithParamInterface<ValidityCase>
{
};
} // namespace

TEST_F (EggReaderTest, IsAMonoStreamAt15Point625HzWithoutWriter)
{
    EXPECT_EQ (format.getFormatName(), "EGG file");
    EXPECT_TRUE (format.canHandleFile (juce::File ("/media/tx/PEA00001.EGG")));
    EXPECT_TRUE (format.canDoMono());
    EXPECT_FALSE (format.canDoStereo());
    EXPECT_FALSE (format.isCompressed());
    EXPECT_EQ (format.getPossibleSampleRates(), juce::Array<int> ({48000}));
    EXPECT_EQ (format.getPossibleBitDepths(), juce::Array<int> ({24}));
    juce::MemoryOutputStream out;
    // The format only reads: even for its one listed rate and depth, createWriterFor gives null.
    EXPECT_EQ (format.createWriterFor (&out, 48000.0, 1, 24, {}, 0), nullptr);

    auto reader = open (EggFileWriter().addPeaks ({1, 2}));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), "EGG file");
    // 15.625 Hz is 48000 / 3072, one peak for every 3072 samples of the 48 kHz recording.
    EXPECT_EQ (reader->sampleRate, 15.625);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 0u);
    EXPECT_FALSE (reader->usesFloatingPointData);
}

TEST_F (EggReaderTest, PeaksFillTheUpperRangeAndNothingLiesPastTheEnd)
{
    // Each peak byte b comes back as b << 23: 0x01 gives 0x00800000 and 0xFF gives 0x7F800000, so
    // the byte fills bits 23 to 30 and the word never turns negative. The two samples read past
    // the five peaks are 0.
    const auto back = readBack (EggFileWriter().addPeaks ({0x00, 0x01, 0x7F}).addPeaks ({0x80, 0xFF}));

    EXPECT_EQ (back.length, 5);
    EXPECT_EQ (back.samples, (std::vector<int>{0, 0x00800000, 0x3F800000, 0x40000000, 0x7F800000, 0, 0}));
}

TEST_F (EggReaderTest, ReadsIntoTheFirstChannelFromTheOffsetOnly)
{
    auto reader = open (EggFileWriter().addPeaks ({10, 20, 30, 40}));
    ASSERT_NE (reader, nullptr);

    std::vector<int> first (6, -1), second (6, -1);
    int* channels[] = {first.data(), second.data()};
    // Two destination channels, writing from index 2, file samples 1 to 4: the file holds only
    // three of them (20, 30, 40), so the fourth is written as 0. The second channel and the first
    // two slots of the first stay -1.
    EXPECT_TRUE (reader->readSamples (channels, 2, 2, 1, 4));

    EXPECT_EQ (first, (std::vector<int>{-1, -1, 20 << 23, 30 << 23, 40 << 23, 0}));
    EXPECT_EQ (second, std::vector<int> (6, -1));
}

TEST_F (EggReaderTest, LengthComesFromTheLastPeakPageGranule)
{
    // Granules 9 × 3072 and then 7 × 3072 + 3071: the length is the later granule divided by 3072
    // and rounded down to 7, although it is smaller than the first and four peaks were written.
    const auto back = readBack (EggFileWriter().addPeaks ({1, 2, 3}, 9 * 3072).addPeaks ({4}, 7 * 3072 + 3071));

    EXPECT_EQ (back.length, 7); // the last page's granule, not the peaks counted
    // Peaks still follow one another in page order, so the second page's peak is sample 3, inside
    // the length.
    EXPECT_EQ (back.samples[3], 4 << 23);
}

TEST_P (EggMarkerValidity, DecidesByTypeAndValue)
{
    const auto& c = GetParam();
    // Record 1 is plain and only record 2 varies, so any cue found belongs to the case's record.
    const auto back = readBack (EggFileWriter().addRecords ({EggFileWriter::plain, c.record}));

    // Record 2 stands at 2 seconds: 31 EGG samples.
    EXPECT_EQ (cueOffsets (back.metadata), c.isMarker ? std::vector<juce::String>{"31"} : std::vector<juce::String>{});
    // A marker brings four values: NumCuePoints plus its Identifier, Order and Offset. A
    // non-marker leaves no metadata at all, not even a zero count.
    EXPECT_EQ (back.metadata.size(), c.isMarker ? 4 : 0);
}

// The cases pin the rule: only types 0 and 1 can mark, and then only when the value's low ten bits
// are at most 995 or bit 0x400 is set. 0x0BE4 has 996 below and only 0x800 above, so it does not
// mark, and type 2 stays out even with 0x400.
INSTANTIATE_TEST_SUITE_P (Records,
                          EggMarkerValidity,
                          ::testing::Values (ValidityCase{"type0", {0, 0}, true},
                                             ValidityCase{"type1", {1, 0}, true},
                                             ValidityCase{"type2", {2, 0}, false},
                                             ValidityCase{"type255", {255, 0}, false},
                                             ValidityCase{"value995", {0, 0x03E3}, true},
                                             ValidityCase{"value996", {0, 0x03E4}, false},
                                             ValidityCase{"value1023", {1, 0x03FF}, false},
                                             ValidityCase{"flag400", {0, 0x07E4}, true},
                                             ValidityCase{"flag800Only", {0, 0x0BE4}, false},
                                             ValidityCase{"allBits", {0, 0xFFFF}, true},
                                             ValidityCase{"type2WithFlag", {2, 0x0400}, false}),
                          CaseName());

TEST_F (EggReaderTest, RecordsAreNumberedAcrossPagesAndPartialRecordsAreNot)
{
    using W = EggFileWriter;
    // Record numbers keep counting across the peak page between the record pages. The bytes of the
    // first call beyond its two whole records form no record, since the next page starts at record
    // 3. Record n stands at floor(n × 15.625): records 2, 3, 5 and 38 give 31, 46, 78 and 593.
    const auto back = readBack (
        W().addRecords ({W::plain, W::marker}, 8) // 40 bytes: records 1 and 2
            .addPeaks ({1, 2, 3})
            .addRecords ({W::marker, W::plain, W::marker}) // records 3 to 5
            .addRecords ({W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain,
                          W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain,
                          W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain, W::plain,
                          W::plain, W::plain, W::plain, W::plain, W::plain, W::marker})); // record 38

    ASSERT_EQ (cueOffsets (back.metadata), (std::vector<juce::String>{"31", "46", "78", "593"}));

    for (int i = 0; i < 4; ++i)
    {
        const auto cue = "Cue" + juce::String (i);
        EXPECT_EQ (back.metadata[cue + "Identifier"], juce::String (i));
        EXPECT_EQ (back.metadata[cue + "Order"], back.metadata[cue + "Offset"]);
    }

    // NumCuePoints plus three values for each of the four cues; the length of 3 comes from the
    // single peak page.
    EXPECT_EQ (back.metadata.size(), 1 + 4 * 3);
    EXPECT_EQ (back.length, 3);
}

TEST_F (EggReaderTest, AStreamThatIsNotAFileGivesNothing)
{
    // The same kind of bytes that read from a file give an empty reader from a memory stream: no
    // length, no cues, and a read that still succeeds with silence.
    const auto bytes = EggFileWriter().addPeaks ({1, 2, 3}).addRecords ({EggFileWriter::marker}).getBytes();
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));

    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 0);
    EXPECT_EQ (reader->sampleRate, 15.625);
    EXPECT_EQ (reader->metadataValues.size(), 0);

    int sample = -1;
    int* channels[] = {&sample};
    EXPECT_TRUE (reader->readSamples (channels, 1, 0, 0, 1));
    EXPECT_EQ (sample, 0);
}

namespace
{
// Appends the first byte in memory of each int, which is its low byte on a little-endian machine;
// every value used here fits in one byte.
juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
        block.append (&v, 1);

    return block;
}

/** A page of peaks whose lacing table is empty (segment count 0). */
juce::MemoryBlock pageWithoutSegments (std::uint64_t granule)
{
    OggPageWriter::Page page;
    page.granule = granule;
    auto bytes = OggPageWriter::makePage (page); // lacing {0}
    // Byte 26 of an Ogg page header is its segment count; zeroing it and cutting the single lacing
    // byte leaves a 27-byte page with no segments and no body.
    bytes[26] = 0;
    bytes.setSize (27);
    return bytes;
}

// length, peaks and markers are what the reader must report; peaks lists the nonzero peak bytes in
// order.
struct MalformedCase
{
    const char* name;
    std::function<EggFileWriter()> build;
    juce::int64 length;
    std::vector<int> peaks;
    std::vector<juce::String> markers;
};

class EggMalformed : public EggReaderTest, public ::testing::WithParamInterface<MalformedCase>
{
};

// A page holding the given peak bytes, for cases that change its granule or serial before adding
// it.
OggPageWriter::Page peakPage (std::uint64_t granule, std::vector<std::uint8_t> peaks)
{
    OggPageWriter::Page page;
    page.granule = granule;
    page.body.append (peaks.data(), peaks.size());
    return page;
}

// A granule of all ones is what the Ogg format gives a page on which no packet ends; the reader
// must not take it as a length.
const std::uint64_t allOnes = ~(std::uint64_t) 0;
} // namespace

TEST_P (EggMalformed, NeverCrashesAndKeepsWhatIsSound)
{
    const auto& c = GetParam();
    const auto back = readBack (c.build());

    EXPECT_EQ (back.length, c.length);
    std::vector<int> peaks;

    // Zeros are dropped before shifting back by 23, so padding and the samples past the end
    // vanish; for this reason no case uses a zero peak byte.
    for (size_t i = 0; i < back.samples.size(); ++i)
        if (back.samples[i] != 0)
            peaks.push_back (back.samples[i] >> 23);

    EXPECT_EQ (peaks, c.peaks);
    EXPECT_EQ (cueOffsets (back.metadata), c.markers);
}

INSTANTIATE_TEST_SUITE_P (
    Inputs,
    EggMalformed,
    ::testing::Values (
        MalformedCase{"empty", [] { return EggFileWriter(); }, 0, {}, {}},
        MalformedCase{"garbageOnly",
                      [] {
                          // A capture pattern with too few bytes after it, then a second, partial
                          // one: neither forms a page.
                          return EggFileWriter().addRaw (bytesOf ({'O', 'g', 'g', 'S', 0, 0, 1, 2, 3, 'O', 'g'}));
                      },
                      0,
                      {},
                      {}},
        MalformedCase{"garbageBeforeAndBetween",
                      []
                      {
                          // Garbage before, between and after pages is skipped to the next page.
                          // Record 1 stands at 1 second, offset 15, and the length of 3 covers all
                          // three peaks.
                          return EggFileWriter()
                              .addRaw (bytesOf ({'x', 'O', 'g', 'g'}))
                              .addPeaks ({1, 2})
                              .addRaw (bytesOf ({'O', 'g', 'g', 'O', 'g'}))
                              .addRecords ({EggFileWriter::marker})
                              .addRaw (bytesOf ({0, 0, 0}))
                              .addPeaks ({3});
                      },
                      3,
                      {1, 2, 3},
                      {"15"}},
        MalformedCase{"allOnesGranuleSkipped",
                      [] {
                          // The 9s on the all-ones page are not read, and its granule does not
                          // become the length.
                          return EggFileWriter().addPeaks ({1}).addPage (peakPage (allOnes, {9, 9})).addPeaks ({2});
                      },
                      2,
                      {1, 2},
                      {}},
        MalformedCase{"firstPageHoldsNoPeaks",
                      [] {
                          // The first page's bytes are not read as peaks; the next case shows the
                          // same for records.
                          return EggFileWriter().addFirstPage (0, bytesOf ({7, 7, 7})).addPeaks ({1});
                      },
                      1,
                      {1},
                      {}},
        MalformedCase{"firstPageHoldsNoRecords",
                      []
                      { return EggFileWriter().addFirstPage (1, EggFileWriter::makeRecord (EggFileWriter::marker)); },
                      0,
                      {},
                      {}},
        MalformedCase{"otherStreamsIgnored",
                      []
                      {
                          // Serial 2 differs from the peak stream's, so neither its peaks nor its
                          // granule of 5 × 3072 count.
                          auto other = peakPage (5 * 3072, {8, 8});
                          other.serial = 2;
                          return EggFileWriter().addPeaks ({1}).addPage (other);
                      },
                      1,
                      {1},
                      {}},
        MalformedCase{
            "pageWithoutSegmentsPassedOver",
            [] { return EggFileWriter().addPeaks ({1}).addRaw (pageWithoutSegments (50 * 3072)).addPeaks ({2}); },
            2,
            {1, 2},
            {}},
        MalformedCase{"truncatedPeakPacket",
                      []
                      {
                          auto bytes = EggFileWriter().addPeaks ({1, 2, 3, 4}).getBytes();
                          // Cutting two bytes loses the last two peaks but not the header's
                          // granule, so the length stays 4 while only 1 and 2 are read.
                          bytes.setSize (bytes.getSize() - 2);
                          return EggFileWriter().addRaw (bytes);
                      },
                      4,
                      {1, 2},
                      {}},
        MalformedCase{
            "truncatedRecordPacket",
            []
            {
                auto bytes = EggFileWriter().addRecords ({EggFileWriter::marker, EggFileWriter::marker}).getBytes();
                // One byte short, the second record is partial and dropped; the first still marks
                // at 1 second, offset 15.
                bytes.setSize (bytes.getSize() - 1);
                return EggFileWriter().addRaw (bytes);
            },
            0,
            {},
            {"15"}},
        MalformedCase{"truncatedHeader",
                      []
                      {
                          auto bytes = EggFileWriter().addPeaks ({1}).addPeaks ({2}).getBytes();
                          // The second page has 27 header bytes, one lacing byte and one peak, 29
                          // in all; cutting 20 leaves 9, short of a header, so only the first page
                          // counts.
                          bytes.setSize (bytes.getSize() - 20);
                          return EggFileWriter().addRaw (bytes);
                      },
                      1,
                      {1},
                      {}},
        MalformedCase{"truncatedLacing",
                      []
                      {
                          auto bytes =
                              EggFileWriter().addPeaks ({1}).addPeaks (std::vector<std::uint8_t> (600, 5)).getBytes();
                          // 600 peaks need three lacing values (255, 255 and 90); cutting the body
                          // and two more bytes leaves the second header with only the first of
                          // them.
                          bytes.setSize (bytes.getSize() - 600 - 2);
                          return EggFileWriter().addRaw (bytes);
                      },
                      1,
                      {1},
                      {}}),
    CaseName());
