/*
 * Reads, at construction, the parts of a WAV file that the marker code needs, and keeps the result
 * code of the last step. The constructor opens the file for reading and checks the form header.
 * For a "WAVE" form it then reads the sizes and then the format, each step only when the step
 * before returned ok. Whatever the outcome, the stream is left at the first top-level chunk.
 */
#include "audio/formats/CWaveFile.h"

namespace
{
constexpr std::uint64_t minimumFormatSize = 16; // tag, channels, rate, byte rate, block align, bits
constexpr std::uint64_t extensibleFormatSize = 40;
constexpr std::uint16_t extensibleTag = 0xFFFE;
constexpr juce::int64 topLevelStart = 12;
} // namespace

CWaveFile::CWaveFile (const juce::String& filePath)
{
    // "rb" is not a write mode, so the file is opened for reading.
    result = open (filePath, "rb");

    if (result != ok)
        return;

    result = readRiffHeader();

    if (result == ok && formType == fourCC ("WAVE"))
        result = readSizes();

    if (result == ok && formType == fourCC ("WAVE"))
        result = readFormat();

    // Runs whatever the result, leaving the position just after the form header.
    seek (topLevelStart);
}

int CWaveFile::readSizes()
{
    if (!isSixtyFourBitForm())
    {
        riffSize = headerRiffSize;

        // A missing "data" chunk is not a failure: dataSize stays 0 and the result stays ok.
        if (descend (fourCC ("data")))
        {
            dataSize = chunks.back().size;
            ascend();
        }

        return ok;
    }

    if (!descend (fourCC ("ds64")))
        return shortRead;

    // The "ds64" body begins with the 64-bit form size and then the 64-bit data size.
    std::uint8_t body[16];
    const auto r = readInChunk (sizeof (body), body);

    if (r == ok)
    {
        riffSize = juce::ByteOrder::littleEndianInt64 (body);
        dataSize = juce::ByteOrder::littleEndianInt64 (body + 8);
    }

    // Ascends even after a failed read, so the chunk does not stay on the stack.
    ascend();
    return r;
}

int CWaveFile::readFormat()
{
    if (!descend (fourCC ("fmt ")))
        return shortRead;

    const auto size = chunks.back().size;

    // Fewer than 16 bytes cannot hold the fields that are read later.
    if (size < minimumFormatSize)
    {
        ascend();
        return pastChunkEnd;
    }

    // Everything this class reads lies in the first 40 bytes, whatever size the file declares.
    const auto kept = (size_t) juce::jmin (size, extensibleFormatSize);
    juce::MemoryBlock bytes (kept);
    const auto r = readInChunk (kept, bytes.getData());
    ascend();

    if (r != ok)
        return r;

    formatBytes = std::move (bytes);
    const auto* data = static_cast<const std::uint8_t*> (formatBytes.getData());
    formatTag = juce::ByteOrder::littleEndianShort (data);

    // An extensible format keeps its real tag in the first two bytes of the sub-format at offset
    // 24. Those bytes were read only when the declared size reaches 40.
    if (formatTag == extensibleTag && size >= extensibleFormatSize)
        formatTag = juce::ByteOrder::littleEndianShort (data + 24);

    return ok;
}

std::uint32_t CWaveFile::getSampleRate() const
{
    // The rate follows the 2-byte tag and the 2-byte channel count, at bytes 4 to 7.
    if (formatBytes.getSize() < 8)
        return 0;

    return juce::ByteOrder::littleEndianInt (static_cast<const std::uint8_t*> (formatBytes.getData()) + 4);
}
