/*
 * Exercises the chunk file layer through gtest fixtures. Each test builds a file's bytes with
 * ByteWriter and saves it into a temporary folder. It then opens the file through CFile, CRiffFile
 * or CWaveFile and checks the returned codes, positions and sizes. Parameterised suites cover open
 * modes, RIFF, RF64 and BW64 form headers, and WAVE format and data discovery. Fixed tests cover
 * nested chunks, read limits, appending with padding and form-size updates, abandoning, and
 * partial writes. Readers call readRiffHeader before descend; appenders open in a write mode and
 * call readRiffHeaderForAppend before createChunk, and results are re-read with walkRiff.
 */
#include "audio/formats/CWaveFile.h"
#include "support/CaseName.h"
#include "support/fakes/FileSizeLimit.h"
#include "support/fixtures/ByteWriter.h"
#include "support/fixtures/RiffWalker.h"

#include <gtest/gtest.h>

namespace
{
// A "fmt " body of 16 bytes: PCM, stereo, 16 bits.
ByteWriter& pcmFormat (ByteWriter& w, std::uint32_t rate)
{
    // Writes the chunk header as well: size 16, tag 1, 2 channels, rate, byte rate rate * 4 (2
    // channels of 2 bytes), block align 4 and 16 bits, so 44100 gives a byte rate of 176400.
    return w.text ("fmt ").u32 (16).u16 (1).u16 (2).u32 (rate).u32 (rate * 4).u16 (4).u16 (16);
}

// A RIFF WAVE file with "fmt " and a data chunk of dataBytes, its form size written right.
ByteWriter plainWav (std::uint32_t rate, std::uint32_t dataBytes)
{
    ByteWriter w;
    // The form size starts as a zero placeholder and is patched once the total length is known.
    w.text ("RIFF").u32 (0).text ("WAVE");
    // The body is padded to an even length, so 5 data bytes write 6 zeros while the chunk size
    // stays 5.
    pcmFormat (w, rate).text ("data").u32 (dataBytes).zeros (dataBytes + (dataBytes & 1));
    // Counts everything after the 8-byte RIFF header: for plainWav (44100, 8) that is 4 + 24 + 8 +
    // 8 = 44.
    const auto size = (std::uint32_t) w.bytes.size() - 8;
    std::memcpy (w.bytes.data() + 4, &size, 4);
    return w;
}

// Gives each test an empty directory at the TemporaryFile's path; save writes bytes into it under
// a given name and returns that file.
class ChunkFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.getFile().createDirectory()); }

    juce::File save (const ByteWriter& w, const char* name = "file.wav")
    {
        auto file = folder.getFile().getChildFile (name);
        // EXPECT rather than ASSERT, so a failed save is recorded but the test still receives the
        // path.
        EXPECT_TRUE (w.saveTo (file));
        return file;
    }

    juce::TemporaryFile folder;
};
} // namespace

// One row of the open table: target selects the path handed to open, mode is the mode string and
// expected is the code open must return.
struct OpenCase
{
    const char* name;
    const char* target; // "", "folder", "missing", "file"
    const char* mode;
    int expected;
};

class CFileOpen : public ChunkFileTest, public ::testing::WithParamInterface<OpenCase>
{
};

// Saves a 10-byte file and resolves target to a path, with an empty string for any unlisted value.
// It checks that open's code and isOpen agree, and that missing.wav is not created even by a
// write-mode open.
TEST_P (CFileOpen, AnswersWithItsCode)
{
    const auto& c = GetParam();
    ByteWriter w;
    w.text ("0123456789");
    const auto file = save (w);
    const juce::String target = c.target;
    juce::String path = target == "folder"    ? folder.getFile().getFullPathName()
                        : target == "missing" ? folder.getFile().getChildFile ("missing.wav").getFullPathName()
                        : target == "file"    ? file.getFullPathName()
                                              : juce::String();
    CFile f;
    EXPECT_EQ (f.open (path, c.mode), c.expected);
    EXPECT_EQ (f.isOpen(), c.expected == CFile::ok);
    EXPECT_FALSE (folder.getFile().getChildFile ("missing.wav").exists()); // never created

    // A successful write-mode open keeps the existing 10 bytes instead of truncating them.
    if (c.expected == CFile::ok && CFile::isWriteMode (c.mode))
    {
        EXPECT_EQ (f.getPosition(), 10); // appends at the end
    }
}

// An empty path, a directory or a missing file gives noStream in either direction; an existing
// file opens with rb and with each of w, wb and w+.
INSTANTIATE_TEST_SUITE_P (Paths,
                          CFileOpen,
                          ::testing::Values (OpenCase{"empty", "", "rb", CFile::noStream},
                                             OpenCase{"folder", "folder", "rb", CFile::noStream},
                                             OpenCase{"missingRead", "missing", "rb", CFile::noStream},
                                             OpenCase{"missingWrite", "missing", "wb", CFile::noStream},
                                             OpenCase{"read", "file", "rb", CFile::ok},
                                             OpenCase{"appendW", "file", "w", CFile::ok},
                                             OpenCase{"appendWb", "file", "wb", CFile::ok},
                                             OpenCase{"appendWPlus", "file", "w+", CFile::ok}),
                          CaseName());

// A closed CFile answers read and write with noStream and seek with shortRead, and reports
// position 0. A file opened for reading refuses writes and one opened with wb refuses reads.
TEST_F (ChunkFileTest, OperationsWithoutTheirStreamFailQuietly)
{
    ByteWriter w;
    w.text ("abcd");
    const auto file = save (w);
    char buffer[8] = {};

    CFile closed;
    EXPECT_EQ (closed.read (4, buffer), CFile::noStream);
    EXPECT_EQ (closed.write (4, buffer), CFile::noStream);
    EXPECT_EQ (closed.seek (0), CFile::shortRead);
    EXPECT_EQ (closed.getPosition(), 0);

    CFile reading;
    ASSERT_EQ (reading.open (file.getFullPathName(), "r"), CFile::ok); // any other mode reads
    EXPECT_EQ (reading.write (4, buffer), CFile::noStream);
    // Asking for 8 bytes of a 4-byte file gives shortRead; the seek and read that follow show the
    // stream is still usable.
    EXPECT_EQ (reading.read (8, buffer), CFile::shortRead);
    EXPECT_EQ (reading.seek (1), CFile::ok);
    EXPECT_EQ (reading.read (3, buffer), CFile::ok);
    EXPECT_EQ (std::string (buffer, 3), "bcd");

    CFile writing;
    ASSERT_EQ (writing.open (file.getFullPathName(), "wb"), CFile::ok);
    EXPECT_EQ (writing.read (1, buffer), CFile::noStream);
    // The write lands after the existing abcd, so the closed file reads abcdef.
    EXPECT_EQ (writing.write (2, "ef"), CFile::ok);
    writing.close();
    EXPECT_EQ (file.loadFileAsString(), "abcdef");
}

struct HeaderCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    int expected;
};

class RiffHeader : public ChunkFileTest, public ::testing::WithParamInterface<HeaderCase>
{
};

// Runs the same bytes through both header readers. Each reader answers the call meant for the
// other mode with wrongMode, and the appending open must not grow the file when it is closed.
TEST_P (RiffHeader, ReadsTheFormForReadingAndForAppending)
{
    ByteWriter w;
    w.bytes = GetParam().bytes;
    const auto file = save (w);

    CRiffFile reading;
    ASSERT_EQ (reading.open (file.getFullPathName(), "rb"), CFile::ok);
    // Called first, so the refusal is also shown not to disturb the readRiffHeader call that
    // follows.
    EXPECT_EQ (reading.readRiffHeaderForAppend(), CFile::wrongMode);
    EXPECT_EQ (reading.readRiffHeader(), GetParam().expected);
    EXPECT_EQ (reading.isHeaderValid(), GetParam().expected == CFile::ok);

    CRiffFile appending;
    ASSERT_EQ (appending.open (file.getFullPathName(), "wb"), CFile::ok);
    EXPECT_EQ (appending.readRiffHeader(), CFile::wrongMode);
    EXPECT_EQ (appending.readRiffHeaderForAppend(), GetParam().expected);
    appending.close();
    EXPECT_EQ (file.getSize(), (juce::int64) GetParam().bytes.size()); // closing added nothing
}

namespace
{
// Builds a 12-byte form header with size 4, which covers only the form type. With withDs64 the
// size is 0xFFFFFFFF and a ds64 chunk follows, holding riff size 36, zero data size and sample
// count, and a zero table length.
std::vector<std::uint8_t> header (const char* form, bool withDs64 = false)
{
    ByteWriter w;
    w.text (form).u32 (withDs64 ? 0xFFFFFFFFu : 4).text ("WAVE");

    if (withDs64)
        w.text ("ds64").u32 (28).u64 (36).u64 (0).u64 (0).u32 (0);

    return w.bytes;
}
} // namespace

// RF64 and BW64 rows carry ds64 and are accepted; RIFX gives notRiffForm; three bytes, or a header
// missing its form type, give shortRead.
INSTANTIATE_TEST_SUITE_P (Forms,
                          RiffHeader,
                          ::testing::Values (HeaderCase{"riff", header ("RIFF"), CFile::ok},
                                             HeaderCase{"rf64", header ("RF64", true), CFile::ok},
                                             HeaderCase{"bw64", header ("BW64", true), CFile::ok},
                                             HeaderCase{"rifx", header ("RIFX"), CFile::notRiffForm},
                                             HeaderCase{"threeBytes", {'R', 'I', 'F'}, CFile::shortRead},
                                             HeaderCase{
                                                 "noFormType", {'R', 'I', 'F', 'F', 4, 0, 0, 0}, CFile::shortRead}),
                          CaseName());

// An RF64 form whose first chunk after WAVE is fmt rather than ds64 is refused for appending with
// notRiffForm.
TEST_F (ChunkFileTest, AnRf64FileWithoutDs64IsNotAppendedTo)
{
    ByteWriter w{header ("RF64")};
    const auto file = save (pcmFormat (w, 48000));
    CRiffFile appending;
    ASSERT_EQ (appending.open (file.getFullPathName(), "wb"), CFile::ok);
    EXPECT_EQ (appending.readRiffHeaderForAppend(), CFile::notRiffForm);
}

// Expected sample rate, format tag and data size reported by CWaveFile; all three are zero for
// files that must yield nothing.
struct WaveCase
{
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t rate;
    std::uint16_t tag;
    std::uint64_t dataSize;
};

class WaveFile : public ChunkFileTest, public ::testing::WithParamInterface<WaveCase>
{
};

// CWaveFile opens and parses in its constructor. An open file is then left at position 12, just
// past the size and WAVE, and an unopened one at 0.
TEST_P (WaveFile, FindsFormatAndSizesOrNothing)
{
    ByteWriter w;
    w.bytes = GetParam().bytes;
    const auto file = save (w);

    CWaveFile wave (file.getFullPathName());
    EXPECT_EQ (wave.getSampleRate(), GetParam().rate);
    EXPECT_EQ (wave.getFormatTag(), GetParam().tag);
    EXPECT_EQ (wave.getDataSize(), GetParam().dataSize);
    EXPECT_EQ (wave.getPosition(), wave.isOpen() ? 12 : 0);
}

namespace
{
// Declares a fmt chunk of declared bytes but keeps only written bytes of body after the 20-byte
// prefix. For example, written 16 gives a 36-byte file whose fmt claims 0x7FFFFFF0 bytes.
std::vector<std::uint8_t> withFormatSize (std::uint32_t declared, size_t written)
{
    ByteWriter w;
    w.text ("RIFF").u32 (100).text ("WAVE").text ("fmt ").u32 (declared).u16 (1).u16 (2).u32 (44100);
    w.bytes.resize (20 + written, 0);
    return w.bytes;
}

// A 3-byte data chunk, with its pad byte inside zeros (4), precedes fmt. The reader must skip the
// odd chunk and its pad to find the 32000 rate.
std::vector<std::uint8_t> dataThenFormat()
{
    ByteWriter w;
    w.text ("RIFF").u32 (60).text ("WAVE").text ("data").u32 (3).zeros (4);
    return pcmFormat (w, 32000).bytes;
}

// A 40-byte extensible fmt (tag 0xFFFE) with extra size 22, 32 valid bits and channel mask 3.
// subFormat fills the first two bytes of the sub-format GUID, and the reported tag is that value,
// not 0xFFFE.
std::vector<std::uint8_t> extensible (std::uint16_t subFormat)
{
    ByteWriter w;
    w.text ("RIFF").u32 (68).text ("WAVE").text ("fmt ").u32 (40);
    w.u16 (0xFFFE).u16 (2).u32 (48000).u32 (48000 * 8).u16 (8).u16 (32).u16 (22).u16 (32).u32 (3);
    w.u16 (subFormat).zeros (14).text ("data").u32 (0);
    return w.bytes;
}

// A chunk id containing punctuation ahead of fmt makes the whole file yield zeros instead of being
// skipped.
std::vector<std::uint8_t> punctuationBeforeFormat()
{
    ByteWriter w;
    w.text ("RIFF").u32 (60).text ("WAVE").text ("da!a").u32 (0);
    return pcmFormat (w, 44100).bytes;
}

// Both 32-bit sizes are 0xFFFFFFFF, so the sizes come from ds64. Riff size is 36 + 24 + 8 +
// dataBytes (108 for 40), data size is dataBytes, and the sample count is dataBytes / 4 for 4-byte
// stereo frames.
std::vector<std::uint8_t> rf64 (std::uint64_t dataBytes)
{
    ByteWriter w;
    w.text ("RF64").u32 (0xFFFFFFFFu).text ("WAVE").text ("ds64").u32 (28);
    w.u64 (36 + 24 + 8 + dataBytes).u64 (dataBytes).u64 (dataBytes / 4).u32 (0);
    pcmFormat (w, 96000).text ("data").u32 (0xFFFFFFFFu).zeros (dataBytes);
    return w.bytes;
}
} // namespace

// rateZero shows a zero rate passes through as a result, while every oversized, 4 GB or too-short
// fmt gives zero rate, tag and size.
INSTANTIATE_TEST_SUITE_P (Files,
                          WaveFile,
                          ::testing::Values (WaveCase{"plain", plainWav (44100, 8).bytes, 44100, 1, 8},
                                             WaveCase{"oddData", plainWav (22050, 5).bytes, 22050, 1, 5},
                                             WaveCase{"dataBeforeFormat", dataThenFormat(), 32000, 1, 3},
                                             WaveCase{"extensibleFloat", extensible (3), 48000, 3, 0},
                                             WaveCase{"extensiblePcm", extensible (1), 48000, 1, 0},
                                             WaveCase{"rf64", rf64 (40), 96000, 1, 40},
                                             WaveCase{"rateZero", plainWav (0, 4).bytes, 0, 1, 4},
                                             WaveCase{"formatBeyondFile", withFormatSize (0x7FFFFFF0u, 16), 0, 0, 0},
                                             WaveCase{"formatOf4GB", withFormatSize (0xFFFFFFFFu, 16), 0, 0, 0},
                                             WaveCase{"formatTooShort", withFormatSize (8, 8), 0, 0, 0},
                                             WaveCase{"punctuationFourCC", punctuationBeforeFormat(), 0, 0, 0},
                                             WaveCase{"notWave", header ("RIFX"), 0, 0, 0},
                                             WaveCase{"empty", {}, 0, 0, 0}),
                          CaseName());

// The list declares 16 bytes: after adtl and the labl header only 4 remain, yet labl claims 12.
// readChunkHeader refuses it and only the list stays open; ascend then moves past the list, where
// next is found and an absent id is not.
TEST_F (ChunkFileTest, ANestedChunkMayNotReachBeyondItsList)
{
    ByteWriter w;
    w.text ("RIFF").u32 (40).text ("WAVE");
    w.text ("LIST").u32 (16).text ("adtl").text ("labl").u32 (12).zeros (4); // labl claims more than the list holds
    w.text ("next").u32 (0);
    const auto file = save (w);

    CRiffFile riff;
    ASSERT_EQ (riff.open (file.getFullPathName(), "rb"), CFile::ok);
    ASSERT_EQ (riff.readRiffHeader(), CFile::ok);
    ASSERT_TRUE (riff.descend (CRiffFile::fourCC ("LIST")));
    char type[4];
    ASSERT_EQ (riff.readInChunk (4, type), CFile::ok);
    EXPECT_FALSE (riff.readChunkHeader());
    EXPECT_EQ (riff.getNumOpenChunks(), 1);

    EXPECT_EQ (riff.ascend(), CFile::ok); // back at the top, after the list
    EXPECT_TRUE (riff.descend (CRiffFile::fourCC ("next")));
    EXPECT_FALSE (riff.descend (CRiffFile::fourCC ("none")));
}

// The data chunk holds 6 bytes. Reading 7 gives pastChunkEnd without consuming anything, so all 6
// can still be read.
TEST_F (ChunkFileTest, ReadingPastTheChunkIsRefused)
{
    const auto file = save (plainWav (8000, 6));
    CRiffFile riff;
    ASSERT_EQ (riff.open (file.getFullPathName(), "rb"), CFile::ok);
    ASSERT_EQ (riff.readRiffHeader(), CFile::ok);
    ASSERT_TRUE (riff.descend (CRiffFile::fourCC ("data")));
    char buffer[8];
    EXPECT_EQ (riff.readInChunk (7, buffer), CFile::pastChunkEnd);
    EXPECT_EQ (riff.readInChunk (6, buffer), CFile::ok);
}

// Appends a 3-byte chunk closed by ascend, then a LIST whose first 4 bytes become its list type
// and which holds a 2-byte child. Destruction closes the child, the list and the form, growing the
// file by 8 + 3 + 1 pad and 8 + 4 + 8 + 2 to 1034 bytes.
TEST_F (ChunkFileTest, AppendedChunksArePaddedSizedAndCountedInTheForm)
{
    // plainWav adds a 44-byte header, so 956 data bytes make exactly 1000.
    auto w = plainWav (44100, 1000 - 44);
    ASSERT_EQ (w.bytes.size(), 1000u);
    const auto file = save (w);

    {
        CRiffFile riff;
        ASSERT_EQ (riff.open (file.getFullPathName(), "wb"), CFile::ok);
        ASSERT_EQ (riff.readRiffHeaderForAppend(), CFile::ok);
        ASSERT_EQ (riff.createChunk (CRiffFile::fourCC ("odd ")), CFile::ok);
        ASSERT_EQ (riff.write (3, "xyz"), CFile::ok);
        ASSERT_EQ (riff.ascend(), CFile::ok);
        ASSERT_EQ (riff.createChunk (CRiffFile::fourCC ("LIST")), CFile::ok);
        ASSERT_EQ (riff.write (4, "abcd"), CFile::ok);
        ASSERT_EQ (riff.createChunk (CRiffFile::fourCC ("in  ")), CFile::ok);
        ASSERT_EQ (riff.write (2, "12"), CFile::ok);
        // closing leaves both open chunks and the form
    }

    const auto walk = walkRiff (file.getFullPathName().toStdString());
    ASSERT_TRUE (walk.ok);
    EXPECT_EQ (walk.fileLength, 1000u + 12 + 8 + 4 + 8 + 2);
    EXPECT_EQ (walk.formSize, walk.fileLength - 8);
    auto* odd = walk.find ("odd ");
    ASSERT_NE (odd, nullptr);
    EXPECT_EQ (odd->offset, 1000u);
    EXPECT_EQ (odd->size, 3u);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // Offset 1000 + 8 + 3: directly after the odd chunk's header and body.
    EXPECT_EQ (bytes[1011], 0); // the pad byte after the odd chunk
    auto* list = walk.find ("LIST");
    ASSERT_NE (list, nullptr);
    // Counts the list type, the child header and its 2-byte body; no pad is needed since 2 is
    // even.
    EXPECT_EQ (list->size, 4u + 8 + 2);
    EXPECT_EQ (list->listType, "abcd");
    ASSERT_EQ (list->children.size(), 1u);
    EXPECT_EQ (list->children[0].id, "in  ");
    EXPECT_EQ (std::string (list->children[0].body.begin(), list->children[0].body.end()), "12");
}

// After abandon, the 8-byte header of the created chunk stays on disk and the file grows by it,
// but the form size keeps its earlier value.
TEST_F (ChunkFileTest, AbandoningLeavesTheFormSizeAsItWas)
{
    const auto file = save (plainWav (44100, 100));
    const auto before = walkRiff (file.getFullPathName().toStdString()).formSize;
    {
        CRiffFile riff;
        ASSERT_EQ (riff.open (file.getFullPathName(), "wb"), CFile::ok);
        ASSERT_EQ (riff.readRiffHeaderForAppend(), CFile::ok);
        ASSERT_EQ (riff.createChunk (CRiffFile::fourCC ("half")), CFile::ok);
        riff.abandon();
    }
    EXPECT_EQ (walkRiff (file.getFullPathName().toStdString()).formSize, before);
    EXPECT_EQ (file.getSize(), (juce::int64) before + 8 + 8);
}

// The 32-bit form size stays 0xFFFFFFFF while ds64's riff size takes the new length minus 8, and
// its data size keeps 40. CWaveFile then reports that riff size.
TEST_F (ChunkFileTest, AppendingToAnRf64FormUpdatesTheSizeInDs64)
{
    const auto file = save (ByteWriter{rf64 (40)});
    {
        CRiffFile riff;
        ASSERT_EQ (riff.open (file.getFullPathName(), "wb"), CFile::ok);
        ASSERT_EQ (riff.readRiffHeaderForAppend(), CFile::ok);
        ASSERT_EQ (riff.createChunk (CRiffFile::fourCC ("abcd")), CFile::ok);
        ASSERT_EQ (riff.write (4, "1234"), CFile::ok);
    }

    const auto walk = walkRiff (file.getFullPathName().toStdString());
    ASSERT_TRUE (walk.ok);
    EXPECT_EQ (walk.formSize, 0xFFFFFFFFu);
    auto* ds64 = walk.find ("ds64");
    ASSERT_NE (ds64, nullptr);
    EXPECT_EQ (readLE64 (ds64->body, 0), walk.fileLength - 8);
    EXPECT_EQ (readLE64 (ds64->body, 8), 40u); // the data size is kept
    EXPECT_NE (walk.find ("abcd"), nullptr);

    CWaveFile wave (file.getFullPathName());
    EXPECT_EQ (wave.getRiffSize(), walk.fileLength - 8);
    EXPECT_EQ (wave.getDataSize(), 40u);
}

// getDataSize reports the 6 bytes written to a data chunk in an RF64 form. The chunk's own size
// field, at 48 + 4 after the 12-byte header and 36-byte ds64 chunk, is left at 0xFFFFFFFF.
TEST_F (ChunkFileTest, WritingAnRf64DataChunkKeepsItsSizeForDs64)
{
    const auto file = save (ByteWriter{header ("RF64", true)});
    CRiffFile riff;
    ASSERT_EQ (riff.open (file.getFullPathName(), "wb"), CFile::ok);
    ASSERT_EQ (riff.readRiffHeaderForAppend(), CFile::ok);
    ASSERT_EQ (riff.createChunk (CRiffFile::fourCC ("data")), CFile::ok);
    ASSERT_EQ (riff.write (6, "123456"), CFile::ok);
    ASSERT_EQ (riff.ascend(), CFile::ok);
    EXPECT_EQ (riff.getDataSize(), 6u);
    riff.close();

    juce::MemoryBlock block;
    ASSERT_TRUE (file.loadFileAsData (block));
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 48 + 4), 0xFFFFFFFFu);
}

// With a limit of 20 active, the first write takes the file from 10 to 16 bytes. The second needs
// 22, so only 4 bytes fit and it reports writeFailed rather than partial success.
TEST_F (ChunkFileTest, AWriteThatReachesTheFileOnlyInPartIsAFailure)
{
    ByteWriter w;
    w.zeros (10);
    const auto file = save (w);
    CFile f;
    ASSERT_EQ (f.open (file.getFullPathName(), "wb"), CFile::ok);

    FileSizeLimit limit (20);
    ASSERT_TRUE (limit.isActive());
    EXPECT_EQ (f.write (6, "123456"), CFile::ok);
    EXPECT_EQ (f.write (6, "789abc"), CFile::writeFailed); // 4 of 6 bytes fit
}
