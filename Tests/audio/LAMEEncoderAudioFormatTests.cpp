/*
 * Tests the MP3 writer format. It checks that the format describes itself, that it refuses bad
 * writer arguments without taking the stream, that it encodes constant-bitrate files an external
 * decoder reads back sample for sample, and that it reports a stream which stops taking bytes.
 * Helpers build a two-tone signal, drive a writer in blocks, measure the level of the middle of a
 * buffer and parse MPEG-1 Layer III frame headers from raw bytes. Encoding tests write to the
 * Mp3Test fixture's temporary file, then inspect it through an external probe and decoder, or byte
 * by byte: an ID3v2 tag, a tag frame carrying an "Info" frame count, then audio frames up to the
 * end of the file.
 */
#include "audio/formats/LAMEEncoderAudioFormat.h"
#include "support/CaseName.h"
#include "support/fixtures/ExternalDecoders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Left: 1 kHz at half scale; right: 440 Hz at quarter scale, so that a swapped or dropped
// channel shows in the decoded levels.
juce::AudioBuffer<float> testSignal (int channels, int frames, double rate)
{
    // Only channels 0 and 1 are ever written below, so the helper is meant for mono or stereo.
    juce::AudioBuffer<float> signal (channels, frames);

    for (int i = 0; i < frames; ++i)
    {
        // The phase comes from the sample index over the rate. At 48000 Hz, one 1 kHz cycle spans
        // 48 samples.
        signal.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));

        if (channels > 1)
            signal.setSample (
                1, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
    }

    return signal;
}

// Encodes the signal through the format, in blocks of blockSize frames (whole when 0).
bool encode (const juce::File& file, const juce::AudioBuffer<float>& signal, double rate, int quality, int blockSize)
{
    zelk::LAMEEncoderAudioFormat format;
    // The unique_ptr keeps the stream until a writer accepts it, so a failed open or a refused
    // writer frees it here.
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (!stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) signal.getNumChannels(), 24, {}, quality));

    if (writer == nullptr)
        return false;

    // Release comes only after a non-null writer. Releasing earlier would leak the stream on
    // refusal, and keeping it would free the stream a second time once the writer deletes it.
    stream.release(); // the writer owns it now

    // A blockSize of 0 writes the whole buffer in one call.
    const auto step = blockSize > 0 ? blockSize : signal.getNumSamples();
    bool ok = true;

    // jmin shortens the last block. For example, 57337 frames in blocks of 1000 end with a block
    // of 337.
    for (int start = 0; start < signal.getNumSamples(); start += step)
        ok =
            writer->writeFromAudioSampleBuffer (signal, start, juce::jmin (step, signal.getNumSamples() - start)) && ok;

    return ok;
}

// The level of a channel away from the edges, where the encoder's delay does not matter.
float middleRms (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto n = buffer.getNumSamples();
    // The window starts at n/4 and spans n/2 samples, the middle half. For 48000 samples, that is
    // samples 12000 to 35999.
    return buffer.getRMSLevel (channel, n / 4, n / 2);
}

// kbps or rate stay 0 for an index the tables do not map. A length of 0 means "not a frame" and
// ends the frame walk.
struct MpegFrame
{
    int kbps = 0, rate = 0, length = 0;
    bool mono = false;
};

// Reads an MPEG-1 Layer III frame header; length 0 when the bytes are none.
MpegFrame readFrameHeader (const juce::MemoryBlock& file, size_t offset)
{
    static constexpr int kbpsTable[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static constexpr int rateTable[] = {44100, 48000, 32000, 0};
    MpegFrame frame;

    // A header needs four bytes. With fewer, the zero frame comes back.
    if (offset + 4 > file.getSize())
        return frame;

    const auto* b = static_cast<const std::uint8_t*> (file.getData()) + offset;

    // Masking with 0xFE ignores the CRC-protection bit, so frames with or without a CRC both pass.
    if (b[0] != 0xFF || (b[1] & 0xFE) != 0xFA) // sync, MPEG-1, Layer III
        return frame;

    // The top four bits of byte 2 index the bitrate table, and the next two bits index the rate
    // table.
    frame.kbps = kbpsTable[b[2] >> 4];
    frame.rate = rateTable[(b[2] >> 2) & 3];
    // The top two bits of byte 3 hold the channel mode, and the value 3 is single channel.
    frame.mono = (b[3] >> 6) == 3;

    if (frame.kbps != 0 && frame.rate != 0)
        frame.length = 144000 * frame.kbps / frame.rate + ((b[2] >> 1) & 1);

    return frame;
}

class Mp3Test : public ::testing::Test
{
protected:
    // Each test gets its own temporary file with the .mp3 suffix.
    juce::TemporaryFile mp3{".mp3"};
};
} // namespace

TEST (LAMEEncoderAudioFormat, DescribesItselfAndReadsNothing)
{
    zelk::LAMEEncoderAudioFormat format;
    EXPECT_EQ (format.getFormatName(), "MP3 file");
    EXPECT_EQ (format.getFileExtensions(), juce::StringArray (".mp3"));
    EXPECT_EQ (format.getPossibleSampleRates(), juce::Array<int> (32000, 44100, 48000));
    EXPECT_EQ (format.getPossibleBitDepths(), juce::Array<int> (16, 24));
    EXPECT_TRUE (format.canDoStereo());
    EXPECT_TRUE (format.canDoMono());
    EXPECT_TRUE (format.isCompressed());
    EXPECT_TRUE (format.getQualityOptions().isEmpty());

    // A refused stream is deleted when the caller asks for it (the leak checker sees the other case).
    EXPECT_EQ (format.createReaderFor (new juce::MemoryInputStream ("ID3", 3, false), true), nullptr);
    // The stream lives on the stack and is passed with deletion off, so the format must leave it
    // alone even when refusing it.
    juce::MemoryInputStream kept ("ID3", 3, false);
    EXPECT_EQ (format.createReaderFor (&kept, false), nullptr);
}

// Each case puts one argument out of range and keeps the others valid.
struct RefusedCase
{
    const char* name;
    bool withStream;
    unsigned int channels;
    int quality;
    double rate;
};

class LAMEWriterRefusal : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P (LAMEWriterRefusal, GivesNoWriterAndLeavesTheStreamWithTheCaller)
{
    const auto& c = GetParam();
    zelk::LAMEEncoderAudioFormat format;
    juce::MemoryOutputStream stream; // owned here: a writer that took it would free it twice

    EXPECT_EQ (format.createWriterFor (c.withStream ? &stream : nullptr, c.rate, c.channels, 16, {}, c.quality),
               nullptr);
    // An empty stream shows that nothing, not even a header, was written before the refusal.
    EXPECT_EQ (stream.getDataSize(), 0u);
}

// The cases cover a null stream, 0 and 3 channels, quality 8 and -1 (quality 7 is accepted in the
// encode cases), and a rate of 0.
INSTANTIATE_TEST_SUITE_P (Parameters,
                          LAMEWriterRefusal,
                          ::testing::Values (RefusedCase{"noStream", false, 2, 0, 48000.0},
                                             RefusedCase{"noChannels", true, 0, 0, 48000.0},
                                             RefusedCase{"threeChannels", true, 3, 0, 48000.0},
                                             RefusedCase{"quality8", true, 2, 8, 48000.0},
                                             RefusedCase{"qualityNegative", true, 2, -1, 48000.0},
                                             RefusedCase{"rateZero", true, 2, 0, 0.0}),
                          CaseName());

struct EncodeCase
{
    const char* name;
    int quality;
    double rate;
    int channels;
    int blockSize;
    // The constant bitrate, in kbit/s, that the probe must report for this quality.
    int expectedKbps;
};

class LAMEWriterEncodes : public Mp3Test, public ::testing::WithParamInterface<EncodeCase>
{
};

TEST_P (LAMEWriterEncodes, AConstantRateFileThatDecodesToEverySample)
{
    const auto& c = GetParam();
    // For example, 48000 Hz gives 62407 frames, which is not a multiple of the 1152-sample MPEG
    // frame, so the encoder must handle a partial last frame.
    const int frames = (int) (c.rate * 1.3) + 7;
    const auto signal = testSignal (c.channels, frames, c.rate);
    ASSERT_TRUE (encode (mp3.getFile(), signal, c.rate, c.quality, c.blockSize));

    const auto probe = ExternalDecoders::probe (mp3.getFile());
    ASSERT_TRUE (probe.ok);
    EXPECT_EQ (probe.codec, "mp3");
    EXPECT_EQ (probe.sampleRate, (int) c.rate);
    EXPECT_EQ (probe.channels, c.channels);
    // The probe reports bits per second, hence the factor of 1000.
    EXPECT_EQ (probe.bitRate, c.expectedKbps * 1000);

    const auto decoded = ExternalDecoders::decodeMp3 (mp3.getFile());
    ASSERT_TRUE (decoded.ok);
    EXPECT_EQ (decoded.sampleRate, c.rate);
    ASSERT_EQ (decoded.samples.getNumChannels(), c.channels);
    EXPECT_EQ (decoded.samples.getNumSamples(), frames); // gapless: no delay, no padding

    // The left channel is a half-scale sine with an RMS of about 0.354, and the right is a
    // quarter-scale sine with about 0.177. The 0.02 tolerance catches a swapped, dropped or silent
    // channel.
    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR (middleRms (decoded.samples, ch), middleRms (signal, ch), 0.02f) << "channel " << ch;
}

// Quality 0, 1 and 2 map to 128, 192 and 256 kbps, and quality 3 to 7 map to 320. The cases also
// vary the rate, mono versus stereo, and block sizes of 1000, 2500, 32768 or the whole buffer.
INSTANTIATE_TEST_SUITE_P (Rates,
                          LAMEWriterEncodes,
                          ::testing::Values (EncodeCase{"q0_48k_stereo", 0, 48000.0, 2, 0, 128},
                                             EncodeCase{"q1_44k_stereo_blocks", 1, 44100.0, 2, 1000, 192},
                                             EncodeCase{"q2_48k_mono", 2, 48000.0, 1, 2500, 256},
                                             EncodeCase{"q3_48k_stereo", 3, 48000.0, 2, 32768, 320},
                                             EncodeCase{"q3_44k_mono", 3, 44100.0, 1, 0, 320},
                                             EncodeCase{"q4_48k_stereo", 4, 48000.0, 2, 0, 320},
                                             EncodeCase{"q7_32k_stereo", 7, 32000.0, 2, 0, 320}),
                          CaseName());

TEST_F (Mp3Test, TheFileStartsWithId3v2ThenTheFinalTagFrame)
{
    const auto signal = testSignal (2, 48000, 48000.0);
    ASSERT_TRUE (encode (mp3.getFile(), signal, 48000.0, 3, 0));

    juce::MemoryBlock file;
    ASSERT_TRUE (mp3.getFile().loadFileAsData (file));
    const auto* bytes = static_cast<const std::uint8_t*> (file.getData());
    ASSERT_GT (file.getSize(), 10u);
    ASSERT_EQ (std::string ((const char*) bytes, 3), "ID3");
    // The ID3v2 size in bytes 6 to 9 holds 7 bits per byte. Adding the 10-byte header gives the
    // offset of the first MPEG frame.
    const size_t tagEnd = 10 + (size_t) ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);

    const auto tagFrame = readFrameHeader (file, tagEnd);
    ASSERT_GT (tagFrame.length, 0);
    EXPECT_EQ (tagFrame.kbps, 320);
    EXPECT_EQ (tagFrame.rate, 48000);
    EXPECT_FALSE (tagFrame.mono);

    // Stereo MPEG-1: 32 bytes of side information, then "Info" with the frame count.
    const auto infoAt = tagEnd + 4 + 32;
    ASSERT_EQ (std::string ((const char*) bytes + infoAt, 4), "Info");
    ASSERT_NE (bytes[infoAt + 7] & 1, 0); // the frame count is present
    // The frame count is the big-endian word after the four bytes of "Info" and its four flag
    // bytes.
    const auto claimedFrames = (int) juce::ByteOrder::bigEndianInt (bytes + infoAt + 8);

    int audioFrames = 0;
    auto offset = tagEnd + (size_t) tagFrame.length;

    // The walk stops at the first bytes that are not a valid header, including the end of the
    // file.
    for (auto frame = readFrameHeader (file, offset); frame.length > 0; frame = readFrameHeader (file, offset))
    {
        EXPECT_EQ (frame.kbps, 320);
        ++audioFrames;
        offset += (size_t) frame.length;
    }

    // One second at 48000 Hz needs at least 48000 / 1152 = 41 full frames.
    EXPECT_GE (audioFrames, 48000 / 1152);
    EXPECT_EQ (claimedFrames, audioFrames);
    // An offset equal to the file size means the walk consumed every byte.
    EXPECT_EQ (file.getSize() - offset, 0u); // nothing after the audio frames but what LAME added
}

namespace
{
// A stream that takes a number of bytes and then refuses every write, like a disk that is full.
class FillingStream : public juce::OutputStream
{
public:
    explicit FillingStream (size_t room) : room (room) {}

    bool write (const void* data, size_t size) override
    {
        // A write that does not fit entirely is refused and stores nothing, so a partial write
        // never happens.
        if (position + (juce::int64) size > (juce::int64) room)
            return false;

        stored.setSize (juce::jmax (stored.getSize(), (size_t) position + size));
        stored.copyFrom (data, (size_t) position, size);
        position += (juce::int64) size;
        return true;
    }

    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 p) override
    {
        // Any position is accepted. Only write checks against room.
        position = p;
        return true;
    }
    void flush() override {}

private:
    size_t room;
    juce::int64 position = 0;
    juce::MemoryBlock stored;
};
} // namespace

TEST (LAMEEncoderAudioFormat, AWriteThatTheStreamRefusesReportsFailure)
{
    zelk::LAMEEncoderAudioFormat format;
    // 4000 bytes of room, with the refusal expected on the second, larger write.
    auto stream = std::make_unique<FillingStream> (4000);
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 48000.0, 2, 16, {}, 3));
    ASSERT_NE (writer, nullptr);
    // Ownership passes to the writer only after it has been created.
    stream.release();

    const auto signal = testSignal (2, 4096, 48000.0);
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, 1024));
    EXPECT_FALSE (writer->writeFromAudioSampleBuffer (signal, 0, 4096)); // more than 4000 bytes at 320 kbit/s
}
