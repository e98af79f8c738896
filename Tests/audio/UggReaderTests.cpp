#include "audio/formats/UGGEncoderAudioFormatReader.h"
#include "support/CaseName.h"
#include "support/fixtures/UggFileWriter.h"
#include "support/fixtures/UggTestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

using Reader = zelk::UGGEncoderAudioFormat::Reader;
using Options = UggFileWriter::Options;
using Header = UggFileWriter::Header;

namespace
{
constexpr int garbage = 0x77777777;

std::unique_ptr<Reader> openReader (const juce::File& file)
{
    zelk::UGGEncoderAudioFormat format;
    return std::unique_ptr<Reader> (
        static_cast<Reader*> (format.createReaderFor (file.createInputStream().release(), true)));
}

std::vector<int> readRange (Reader& reader, juce::int64 start, int count, bool* ok = nullptr)
{
    std::vector<int> samples ((size_t) count, garbage);
    int* channels[] = {samples.data()};
    const bool result = reader.read (channels, 1, start, count, false);
    if (ok != nullptr)
        *ok = result;
    return samples;
}

std::vector<int> slice (const std::vector<std::int32_t>& samples, size_t start, size_t count)
{
    return {samples.begin() + (long) start, samples.begin() + (long) (start + count)};
}

class UggReader : public ::testing::Test
{
protected:
    void SetUp() override { zelk::uggNoiseRegister() = zelk::uggNoiseSeed; }

    std::unique_ptr<Reader> write (const UggFileWriter::Recording& recording)
    {
        EXPECT_TRUE (UggFileWriter::write (temp.getFile(), recording));
        zelk::uggNoiseRegister() = zelk::uggNoiseSeed;
        return openReader (temp.getFile());
    }

    std::unique_ptr<Reader> writeBytes (const juce::MemoryBlock& bytes)
    {
        EXPECT_TRUE (temp.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || bytes.isEmpty());
        return openReader (temp.getFile());
    }

    static UggFileWriter::Recording pcm (int numSamples, Options options = {})
    {
        if (options.header == Header::codec)
            options.header = Header::pcmLongTag;
        return UggFileWriter::makePcm (UggTestData::makeSine (numSamples, 997.0, 0.7), options);
    }

    static UggFileWriter::Recording codec (int numSamples, Options options = {})
    {
        return UggFileWriter::makeCodec (UggTestData::makeSine (numSamples, 440.0, 0.5), options);
    }

    juce::TemporaryFile temp{".UGG"};
};

constexpr int pageSamples = 17 * 204;
constexpr double fullScale = 2147483648.0;

// A seek further into a compressed recording than the pages decoded first reach back leaves the
// codec's adaptation slightly apart from that of a read from the start: the largest difference
// measured on this tone is 0.0010 of full scale (0.0020 on a sweep with noise), about the codec's
// own coding noise, where without those pages it was 0.5. The dither differs too, by 5e-7 at most.
constexpr double seekTolerance = 0.002;

// 40 pages (2.9 s) of a tone, made once: longer than the pages decoded before a jump.
const UggFileWriter::Recording& longCodec()
{
    static const auto recording = UggFileWriter::makeCodec (UggTestData::makeSine (40 * pageSamples, 440.0, 0.5), {});
    return recording;
}

struct SeekCase
{
    const char* name;
    int page;
    int offset;
    int count;
};

class UggReaderSeek : public UggReader, public ::testing::WithParamInterface<SeekCase>
{
};

struct FormCase
{
    const char* name;
    Header header;
    int rawHeaderAt;
    std::uint32_t sampleRate;
    std::uint8_t channels;
    bool granuleIsPageStart;
    std::uint64_t firstPosition;
};

class UggReaderForms : public UggReader, public ::testing::WithParamInterface<FormCase>
{
};

struct InvalidCase
{
    const char* name;
    std::function<juce::MemoryBlock()> bytes;
};

class UggReaderInvalid : public UggReader, public ::testing::WithParamInterface<InvalidCase>
{
};

juce::MemoryBlock pageWithHeader (const juce::MemoryBlock& header)
{
    OggPageWriter::Page page;
    page.headerType = OggPageWriter::firstPage;
    page.body = header;
    return OggPageWriter::makePage (page);
}

juce::MemoryBlock headerOf (Header header, std::uint32_t rate, std::uint8_t channels)
{
    Options options;
    options.header = header;
    options.sampleRate = rate;
    options.channels = channels;
    return UggFileWriter::makeHeader (options);
}

juce::MemoryBlock bytesOf (const char* text)
{
    return juce::MemoryBlock (text, strlen (text));
}
} // namespace

TEST_P (UggReaderForms, OpensAndReadsEveryHeaderForm)
{
    const auto& c = GetParam();
    Options options;
    options.header = c.header;
    options.rawHeaderAt = c.rawHeaderAt;
    options.sampleRate = c.sampleRate;
    options.channels = c.channels;
    options.granuleIsPageStart = c.granuleIsPageStart;
    options.firstPosition = c.firstPosition;

    const bool isPcm = c.header != Header::codec;
    const auto recording = isPcm ? pcm (3000, options) : codec (2000, options);
    auto reader = write (recording);

    ASSERT_TRUE (reader->valid);
    EXPECT_EQ (reader->isPCM, isPcm);
    EXPECT_EQ (reader->sampleRate, (double) c.sampleRate);
    EXPECT_EQ (reader->numChannels, (unsigned int) c.channels);
    EXPECT_EQ (reader->getFormatName(), "UGG file");
    EXPECT_EQ (reader->bitsPerSample, 0u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    ASSERT_EQ (reader->lengthInSamples, (juce::int64) recording.expected.size());
    EXPECT_EQ (recording.expected.size(), isPcm ? 3u * 1360u : 10u * 204u);

    // Front to back in blocks that do not line up with the pages, as a player reads.
    std::vector<int> all;
    for (juce::int64 start = 0; start < reader->lengthInSamples; start += 1000)
    {
        bool ok = false;
        const auto count = (int) std::min<juce::int64> (1000, reader->lengthInSamples - start);
        const auto block = readRange (*reader, start, count, &ok);
        EXPECT_TRUE (ok) << start;
        all.insert (all.end(), block.begin(), block.end());
    }
    EXPECT_EQ (all, slice (recording.expected, 0, recording.expected.size()));
}

INSTANTIATE_TEST_SUITE_P (Forms,
                          UggReaderForms,
                          ::testing::Values (FormCase{"CodecInPage", Header::codec, -1, 48000, 1, false, 0},
                                             FormCase{"CodecRawAtStart", Header::codec, 0, 48000, 1, false, 0},
                                             FormCase{"CodecRawAt31", Header::codec, 31, 48000, 1, false, 0},
                                             FormCase{"CodecRawAt46", Header::codec, 46, 48000, 1, false, 0},
                                             FormCase{"CodecGranuleIsPageStart", Header::codec, -1, 48000, 1, true, 0},
                                             FormCase{"CodecStartOffset", Header::codec, -1, 48000, 1, false, 100000},
                                             FormCase{"PcmLongTagInPage", Header::pcmLongTag, -1, 48000, 1, false, 0},
                                             FormCase{"PcmLongTagRawAt5", Header::pcmLongTag, 5, 48000, 1, false, 0},
                                             FormCase{"PcmShortTagInPage", Header::pcmShortTag, -1, 44100, 2, false, 0},
                                             FormCase{
                                                 "PcmStartOffset", Header::pcmLongTag, -1, 48000, 1, false, 123456},
                                             FormCase{"PcmHighestRate", Header::pcmLongTag, -1, 768000, 1, false, 0},
                                             FormCase{"CodecHighestRate", Header::codec, -1, 768000, 1, false, 0}),
                          CaseName());

TEST_F (UggReader, CodecStartOffsetIsTheFirstGranuleLessSeventeenFrames)
{
    Options options;
    options.firstPosition = 100000;
    const auto recording = codec (204 * 17 * 2, options);
    ASSERT_EQ (recording.pages[1].granule, 100000u + 3468u);
    ASSERT_EQ (recording.pages[1].lacing.size(), 17u);

    auto reader = write (recording);
    EXPECT_EQ (reader->lengthInSamples, 2 * 3468);
    EXPECT_EQ (readRange (*reader, 0, 500), slice (recording.expected, 0, 500));
}

TEST_F (UggReader, PcmSeeksToAnyRange)
{
    const auto recording = pcm (1360 * 6);
    auto reader = write (recording);
    ASSERT_EQ (reader->lengthInSamples, 1360 * 6);

    const std::pair<int, int> ranges[] = {
        {5000, 100},
        {0, 1},
        {1359, 2},
        {8159, 1},
        {1360 * 2 - 7, 1360 * 2 + 20},
        {700, 4000},
        {0, 1360 * 6},
        {3, 5},
    };

    for (auto [start, count] : ranges)
    {
        bool ok = false;
        EXPECT_EQ (readRange (*reader, start, count, &ok), slice (recording.expected, (size_t) start, (size_t) count))
            << start << "+" << count;
        EXPECT_TRUE (ok);
    }
}

TEST_F (UggReader, CodecSeekDecodesTheRightPage)
{
    const auto recording = codec (204 * 17 * 5);
    auto reader = write (recording);

    // The fourth sound page read first: the pages before it are decoded on the way, which from
    // the stream's start makes it exactly what a read from the start delivers there.
    EXPECT_EQ (readRange (*reader, 3 * 3468 + 100, 1000), slice (recording.expected, 3 * 3468 + 100, 1000));
}

TEST_P (UggReaderSeek, AFreshReaderDeliversWhatAReadFromTheStartDoes)
{
    const auto& c = GetParam();
    const auto& recording = longCodec();
    auto reader = write (recording);
    ASSERT_EQ (reader->lengthInSamples, (juce::int64) recording.expected.size());

    const auto start = (size_t) (c.page * pageSamples + c.offset);
    bool ok = false;
    const auto samples = readRange (*reader, (juce::int64) start, c.count, &ok);
    const auto expected = slice (recording.expected, start, (size_t) c.count);
    EXPECT_TRUE (ok);

    // When the pages decoded first reach back to the stream's start, the codec goes the same way.
    if (c.page * pageSamples <= Reader::warmUpSamples)
    {
        EXPECT_EQ (samples, expected);
        return;
    }

    double largest = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        largest = std::max (largest, std::abs ((double) samples[i] - expected[i]) / fullScale);

    EXPECT_LE (largest, seekTolerance);
}

INSTANTIATE_TEST_SUITE_P (Positions,
                          UggReaderSeek,
                          ::testing::Values (SeekCase{"FirstPage", 0, 100, 1000},
                                             SeekCase{"SecondPage", 1, 0, 500},
                                             SeekCase{"AcrossABoundary", 3, 3400, 200},
                                             SeekCase{"LastPageReachingTheStart", 27, 1000, 3000},
                                             SeekCase{"FirstPageBeyondTheWarmUp", 29, 0, pageSamples},
                                             SeekCase{"AFewPagesFromThere", 30, 1234, 30000},
                                             SeekCase{"MidStream", 34, 17, 8000},
                                             SeekCase{"UpToTheEnd", 39, 3000, 468}),
                          CaseName());

TEST_F (UggReader, OnlyAJumpDecodesThePagesBeforeIt)
{
    auto reader = write (longCodec());
    auto& noise = zelk::uggNoiseRegister();

    // The dither's register advances once per decoded sample: it counts what a read decoded.
    const auto decodedBy = [&] (juce::int64 start, int count)
    {
        const auto before = noise.load();
        readRange (*reader, start, count);
        int steps = 0;
        for (auto r = before; r != noise.load() && steps <= 1000000; r = UggTestData::nextNoise (r))
            ++steps;
        return steps;
    };

    EXPECT_EQ (decodedBy (100, 100), pageSamples);                         // the first page
    EXPECT_EQ (decodedBy (pageSamples, 2 * pageSamples), 2 * pageSamples); // on from there
    EXPECT_EQ (decodedBy (0, 3 * pageSamples), 0);                         // all cached

    const auto jump = decodedBy (33 * pageSamples + 10, 100);
    EXPECT_GE (jump, Reader::warmUpSamples + pageSamples);
    EXPECT_LE (jump, Reader::warmUpSamples + 2 * pageSamples);

    EXPECT_EQ (decodedBy (34 * pageSamples, 2 * pageSamples), 2 * pageSamples);

    // Back by one page, to before the cached ones: a jump too.
    EXPECT_GE (decodedBy (32 * pageSamples, 100), Reader::warmUpSamples + pageSamples);
}

TEST_F (UggReader, CachedPagesServeRepeatedReadsAcrossABoundary)
{
    const auto recording = codec (204 * 17 * 6);
    auto reader = write (recording);

    EXPECT_EQ (readRange (*reader, 0, 4 * 3468), slice (recording.expected, 0, 4 * 3468));

    // Inside the four cached pages and across the second boundary: both pages, in order, as
    // first decoded (decoding again would carry on the dither's noise register and differ).
    EXPECT_EQ (readRange (*reader, 2 * 3468 - 50, 100), slice (recording.expected, 2 * 3468 - 50, 100));

    // Reading on drops the first page; going back to it starts the codec afresh rather than
    // from the state the later pages left, so with the noise register as it was, it is as before.
    readRange (*reader, 5 * 3468, 100);
    zelk::uggNoiseRegister() = zelk::uggNoiseSeed;
    EXPECT_EQ (readRange (*reader, 0, 3468), slice (recording.expected, 0, 3468));
}

TEST_F (UggReader, ReadPastTheEndDeliversSilenceAndFails)
{
    const auto recording = pcm (1360 * 2);
    auto reader = write (recording);

    bool ok = true;
    const auto samples = readRange (*reader, 1360 * 2 - 10, 30, &ok);
    EXPECT_FALSE (ok);
    EXPECT_EQ (slice ({samples.begin(), samples.end()}, 0, 10), slice (recording.expected, 1360 * 2 - 10, 10));
    EXPECT_EQ (slice ({samples.begin(), samples.end()}, 10, 20), std::vector<int> (20, 0));
}

TEST_F (UggReader, ChannelsBeyondTheFirstAreSilent)
{
    Options options;
    options.channels = 2;
    const auto recording = pcm (2000, options);
    auto reader = write (recording);
    ASSERT_EQ (reader->numChannels, 2u);

    std::vector<int> left (500, garbage), right (500, garbage);
    int* channels[] = {left.data(), right.data()};
    EXPECT_TRUE (reader->read (channels, 2, 100, 500, false));
    EXPECT_EQ (left, slice (recording.expected, 100, 500));
    EXPECT_EQ (right, std::vector<int> (500, 0));
}

TEST_F (UggReader, PlainPcmPagesWithoutSeventeenSegmentsAreSilentPages)
{
    auto recording = pcm (1360 * 3);
    auto& second = recording.pages[2];
    second.lacing.assign (16, 255); // 16 segments: taken as empty without reading its lacing
    auto& third = recording.pages[3];
    third.lacing.assign (17, 0); // packet size 0 on a plain page: 1360 samples of silence
    third.body.reset();

    auto reader = write (recording);
    ASSERT_EQ (reader->lengthInSamples, 1360 * 3);
    EXPECT_EQ (readRange (*reader, 0, 1360), slice (recording.expected, 0, 1360));
    EXPECT_EQ (readRange (*reader, 1360, 1360 * 2), std::vector<int> (1360 * 2, 0));
}

TEST_F (UggReader, LengthComesFromTheLastPageWhoseCrcHolds)
{
    auto recording = pcm (1360 * 3);
    auto& last = recording.pages.back();
    last.headerType = 0; // not marked as the last page, so its CRC is checked
    last.body.setSize (4080, true);
    last.granule = 1360 * 4 * 48000ull; // a fourth page of sound, which starts at 3 * 1360

    recording.pages.back().crcError = 0;
    EXPECT_EQ (write (recording)->lengthInSamples, 1360 * 3);

    recording.pages.back().crcError = 0x100;
    EXPECT_EQ (write (recording)->lengthInSamples, 1360 * 2); // the page before it

    // A page marked as the last is believed without its CRC.
    recording.pages.back().headerType = OggPageWriter::lastPage;
    EXPECT_EQ (write (recording)->lengthInSamples, 1360 * 3);
}

TEST_F (UggReader, TruncatedFileReadsWhatIsThere)
{
    const auto recording = pcm (1360 * 4);
    ASSERT_TRUE (UggFileWriter::write (temp.getFile(), recording));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (temp.getFile().loadFileAsData (bytes));
    bytes.setSize (bytes.getSize() - 2000); // into the fourth sound page

    auto reader = writeBytes (bytes);
    ASSERT_TRUE (reader->valid);
    EXPECT_EQ (reader->lengthInSamples, 1360 * 2); // the third page is the last whose CRC holds
    EXPECT_EQ (readRange (*reader, 0, 1360 * 2), slice (recording.expected, 0, 1360 * 2));
}

TEST_F (UggReader, HostilePagesGiveBoundedResults)
{
    struct Case
    {
        const char* name;
        std::function<void (UggFileWriter::Recording&)> spoil;
        juce::int64 length;
    };

    const Case cases[] = {
        {"HugeSequenceNumber", [] (auto& r) { r.pages.back().sequence = 0xFFFFFFF0u; }, 3 * 3468},
        {"SequenceNumbersBeyondSignedRange",
         [] (auto& r)
         {
             for (auto& page : r.pages)
                 page.sequence += 0x7FFFFFFFu; // the first sound page: 2^31
         },
         3 * 3468},
        {"GranuleBeyondSignedRange", [] (auto& r) { r.pages.back().granule = 1ull << 63; }, 0},
        {"MaximalPacketWithAHugeGap",
         [] (auto& r)
         {
             r.pages[2].lacing.assign (255, 255);
             r.pages[2].body.setSize (255 * 255);
             r.pages[2].body.fillWith (0x5B);
             r.pages[3].granule = 1ull << 40;
         },
         -1},
        {"JunkBetweenPages", [] (auto& r) { r.pages[2].body.append ("OggSOggS\0\0\0junk", 16); }, 3 * 3468},
        {"GranulesGoingBackwards", [] (auto& r) { r.pages[3].granule = 0; }, 3 * 3468},
    };

    const auto sound = codec (3 * 3468);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto recording = sound;
        c.spoil (recording);
        auto reader = write (recording);
        ASSERT_TRUE (reader->valid);
        if (c.length >= 0)
        {
            EXPECT_EQ (reader->lengthInSamples, c.length);
        }

        // Every read ends, and what it cannot deliver is silence, never what the buffer held.
        for (juce::int64 start : {(juce::int64) 0,
                                  (juce::int64) 3000,
                                  (juce::int64) 9000,
                                  reader->lengthInSamples / 2,
                                  reader->lengthInSamples - 100})
        {
            const auto samples = readRange (*reader, start, 4000);
            EXPECT_EQ (std::count (samples.begin(), samples.end(), garbage), 0) << start;
        }
    }
}

namespace
{
struct ClaimCase
{
    const char* name;
    bool pcm;
    std::uint64_t lastGranule;
    bool believed; // the pages before the last can hold what it claims
};

void PrintTo (const ClaimCase& c, std::ostream* out)
{
    *out << c.name;
}

class UggReaderClaims : public UggReader, public ::testing::WithParamInterface<ClaimCase>
{
};
} // namespace

// A damaged last page can claim any length. The pages before it stand for at most 255 frames of
// 204 samples in 282 bytes (a header and a full lacing table), or for PCM a page of 1360 samples
// in a plain 27-byte header: a claim beyond that counts only what they can hold.
TEST_P (UggReaderClaims, ALengthThePagesCannotHoldCountsOnlyWhatTheyCan)
{
    const auto& c = GetParam();
    auto recording = c.pcm ? pcm (1360 * 3) : codec (3 * 3468);
    recording.pages.back().granule = c.lastGranule;
    auto reader = write (recording);
    ASSERT_TRUE (reader->valid);
    const auto sound = (juce::int64) recording.expected.size();

    if (c.believed)
    {
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) c.lastGranule);
    }
    else
    {
        const auto bytes = (double) temp.getFile().getSize();
        const auto densest = c.pcm ? 1360.0 / 27.0 : 255.0 * 204.0 / 282.0;
        EXPECT_GE (reader->lengthInSamples, sound);
        EXPECT_LE (reader->lengthInSamples, (juce::int64) (bytes * densest) + (c.pcm ? 1360 : 52020));
    }

    // The sound is all there, and what follows it up to the end is silence.
    EXPECT_EQ (readRange (*reader, 100, 1000), slice (recording.expected, 100, 1000));
    EXPECT_EQ (readRange (*reader, reader->lengthInSamples - 1000, 1000), std::vector<int> (1000, 0));
}

INSTANTIATE_TEST_SUITE_P (
    Lengths,
    UggReaderClaims,
    ::testing::Values (ClaimCase{"CodecGapItsPagesCanHold", false, 3 * 3468 + 20000, true},
                       ClaimCase{"CodecHugeLength", false, 1ull << 62, false},
                       ClaimCase{"CodecAHundredTrillionSeconds", false, 100000000000000ull * 48000, false},
                       ClaimCase{"CodecLengthAtTheTopOfTheRange", false, INT64_MAX, false},
                       ClaimCase{"PcmHugeLength", true, 1ull << 62, false},
                       ClaimCase{"PcmLargestGranule", true, UINT64_MAX, false}),
    CaseName());

// A damaged file can hold two pages with one sequence number. A read in page 35 records page 36;
// decoding page 35 first decodes the pages before it, and the search for those meets the other
// page with page 36's number, which lies before page 35 and claims to start 50 samples before the
// read. The read must go on with the pages it checked, writing only the samples it was asked for.
TEST_F (UggReader, APageRecordedAnewWhileDecodingDoesNotMoveTheRead)
{
    auto recording = longCodec();
    const auto start = (juce::int64) 35 * pageSamples + 1700;
    auto impostor = recording.pages[36]; // sound page 35, so that its body decodes
    impostor.sequence = recording.pages[37].sequence;
    impostor.granule = (std::uint64_t) (start - 50 + pageSamples);
    recording.pages.insert (recording.pages.begin() + 36, impostor);
    auto reader = write (recording);
    ASSERT_EQ (reader->lengthInSamples, 40 * pageSamples);

    constexpr int count = 1000, guard = 256;
    std::vector<int> buffer (guard + count + guard, garbage);
    int* channels[] = {buffer.data() + guard};
    EXPECT_TRUE (reader->read (channels, 1, start, count, false));

    const std::vector<int> before (buffer.begin(), buffer.begin() + guard), after (buffer.end() - guard, buffer.end());
    EXPECT_EQ (before, std::vector<int> (guard, garbage));
    EXPECT_EQ (after, std::vector<int> (guard, garbage));

    double largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max (
            largest,
            std::abs ((double) buffer[(size_t) (guard + i)] - longCodec().expected[(size_t) start + (size_t) i]) /
                fullScale);
    EXPECT_LE (largest, seekTolerance);
}

// A serial number that spells "OggS" puts a false page inside every page header. Searching back
// from just inside the first sound page finds that false page, whose garbage granule lies after the
// start, and the walk goes on back past the real page to the header page at byte 0, which (the start
// offset being negative) also lies after the start. The walk must end there rather than search from
// byte 0 again and again.
TEST_F (UggReader, ABackwardWalkThatReachesTheFileStartEnds)
{
    Options options;
    options.serial = 0x5367674F;
    options.firstPosition = (std::uint64_t) -5000;
    const auto recording = codec (2 * 3468, options);

    auto reader = write (recording);
    ASSERT_EQ (reader->lengthInSamples, 2 * 3468);

    bool ok = false;
    EXPECT_EQ (readRange (*reader, 100, 50, &ok), slice (recording.expected, 100, 50));
    EXPECT_TRUE (ok);
}

TEST_P (UggReaderInvalid, IsInvalidAndLeavesTheDestinationUntouched)
{
    auto reader = writeBytes (GetParam().bytes());

    EXPECT_FALSE (reader->valid);
    EXPECT_FALSE (reader->isPCM);
    EXPECT_EQ (reader->sampleRate, 0.0);
    EXPECT_EQ (reader->numChannels, 0u);
    EXPECT_EQ (reader->lengthInSamples, 0);

    std::vector<int> samples (100, garbage);
    int* channels[] = {samples.data()};
    EXPECT_FALSE (reader->readSamples (channels, 1, 0, 0, 100));
    EXPECT_EQ (samples, std::vector<int> (100, garbage));
}

INSTANTIATE_TEST_SUITE_P (
    Malformed,
    UggReaderInvalid,
    ::testing::Values (
        InvalidCase{"Empty", [] { return juce::MemoryBlock(); }},
        InvalidCase{"ShorterThanAPageHeader", [] { return juce::MemoryBlock (26, true); }},
        InvalidCase{"LacingTableCut",
                    []
                    {
                        auto page = pageWithHeader (headerOf (Header::codec, 48000, 1));
                        page[26] = 40;
                        page.setSize (27 + 10);
                        return page;
                    }},
        InvalidCase{"UnknownTag", [] { return pageWithHeader (bytesOf ("Wavefile and more bytes")); }},
        InvalidCase{"HeaderPacketShorterThanEight", [] { return pageWithHeader (bytesOf ("Zivazi")); }},
        InvalidCase{"CodecHeaderTooShortForItsFields", [] { return pageWithHeader (bytesOf ("Zivazizi\1\1\x80")); }},
        InvalidCase{"LongPcmHeaderTooShortForItsFields", [] { return pageWithHeader (bytesOf ("PCM     12345678")); }},
        InvalidCase{"CodecRateZero", [] { return pageWithHeader (headerOf (Header::codec, 0, 1)); }},
        InvalidCase{"CodecNoChannels", [] { return pageWithHeader (headerOf (Header::codec, 48000, 0)); }},
        InvalidCase{"PcmRateZero", [] { return pageWithHeader (headerOf (Header::pcmShortTag, 0, 1)); }},
        InvalidCase{"PcmNoChannels", [] { return pageWithHeader (headerOf (Header::pcmLongTag, 48000, 0)); }},
        InvalidCase{"CodecRateBeyondAudio", [] { return pageWithHeader (headerOf (Header::codec, 768001, 1)); }},
        InvalidCase{"PcmRateOfADamagedHeader",
                    [] { return pageWithHeader (headerOf (Header::pcmShortTag, 2683419520u, 1)); }},
        InvalidCase{"RawHeaderBeyondTheSearch",
                    []
                    {
                        juce::MemoryBlock bytes (47);
                        bytes.fillWith (0xEE);
                        bytes.append (headerOf (Header::codec, 48000, 1).getData(), 15);
                        bytes.setSize (200, true);
                        return bytes;
                    }},
        InvalidCase{"RawTagWithNothingAfter",
                    []
                    {
                        juce::MemoryBlock bytes (27);
                        bytes.fillWith (0xEE);
                        bytes.append ("PCM     ", 8);
                        return bytes;
                    }},
        InvalidCase{"RawShortPcmTag",
                    []
                    {
                        auto bytes = headerOf (Header::pcmShortTag, 48000, 1);
                        bytes.setSize (100, true);
                        return bytes;
                    }}),
    CaseName());

TEST_F (UggReader, HeaderWithoutPagesIsValidButEmpty)
{
    auto reader = writeBytes (pageWithHeader (headerOf (Header::codec, 48000, 1)));
    ASSERT_TRUE (reader->valid);
    EXPECT_EQ (reader->lengthInSamples, 0);

    bool ok = true;
    EXPECT_EQ (readRange (*reader, 0, 10, &ok), std::vector<int> (10, 0));
    EXPECT_FALSE (ok);
}

TEST_F (UggReader, StreamThatIsNotAFileGivesAnInvalidReader)
{
    ASSERT_TRUE (UggFileWriter::write (temp.getFile(), pcm (2000)));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (temp.getFile().loadFileAsData (bytes));

    zelk::UGGEncoderAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes, true), false));
    ASSERT_NE (reader, nullptr);
    EXPECT_FALSE (static_cast<Reader&> (*reader).valid);
    EXPECT_EQ (reader->sampleRate, 0.0);
}

TEST_F (UggReader, ConcurrentReadsOfOneReaderStayExact)
{
    const auto recording = pcm (1360 * 8);
    auto reader = write (recording);

    auto readAll = [&]
    {
        for (int round = 0; round < 20; ++round)
        {
            const auto start = (round * 2711) % (1360 * 7);
            if (readRange (*reader, start, 1000) != slice (recording.expected, (size_t) start, 1000))
                return false;
        }
        return true;
    };

    bool a = false, b = false;
    std::thread other ([&] { a = readAll(); });
    b = readAll();
    other.join();
    EXPECT_TRUE (a);
    EXPECT_TRUE (b);
}

TEST (UggFormat, DescribesAReadOnlyFormat)
{
    zelk::UGGEncoderAudioFormat format;
    EXPECT_EQ (format.getFormatName(), "UGG file");
    EXPECT_TRUE (format.canHandleFile (juce::File ("/drive/REC0001.UGG")));
    EXPECT_TRUE (format.canHandleFile (juce::File ("/drive/rec0001.ugg")));
    EXPECT_FALSE (format.canHandleFile (juce::File ("/drive/REC0001.EGG")));
    EXPECT_EQ (format.getPossibleSampleRates(), juce::Array<int> ({48000}));
    EXPECT_EQ (format.getPossibleBitDepths(), juce::Array<int> ({24}));
    EXPECT_TRUE (format.canDoMono());
    EXPECT_TRUE (format.canDoStereo());
    EXPECT_TRUE (format.isCompressed());

    juce::MemoryOutputStream out;
    EXPECT_EQ (format.createWriterFor (&out, 48000.0, 1, 24, {}, 0), nullptr);
}
