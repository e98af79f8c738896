/*
 * Keeps a stack of open chunks over the CFile streams. When reading, readRiffHeader checks the
 * 12-byte form header. Descend then walks the chunk headers of one level through readChunkHeader,
 * which bounds each size by the enclosing chunk's padded end, and ascend seeks past a chunk's
 * padded end. When appending, readRiffHeaderForAppend validates the header through a second input
 * stream, and createChunk writes a header with a zero size. Ascend patches that size once the body
 * is written. Close then ascends every remaining chunk and finaliseForm writes the form size, but
 * only while headerValid holds.
 */
#include "audio/formats/CRiffFile.h"

namespace
{
constexpr std::uint32_t sizeInDs64 = 0xFFFFFFFFu; // a 32-bit size whose real value lives in "ds64"
constexpr juce::int64 topLevelStart = 12;         // after form id, form size and form type
constexpr juce::int64 ds64Start = 12;             // RF64 and BW64 forms begin with their "ds64" chunk
constexpr juce::int64 ds64RiffSizeOffset = 20;    // its first field: the 64-bit form size
// The smallest "ds64" body accepted for appending: three 8-byte sizes and a 4-byte table count. It
// must at least cover the 8-byte form size at offset 20.
constexpr std::uint64_t ds64BodySize = 28;

bool readUint32 (juce::InputStream& stream, std::uint32_t& value)
{
    char bytes[4];

    if (stream.read (bytes, 4) != 4)
        return false;

    value = juce::ByteOrder::littleEndianInt (bytes);
    return true;
}

template <typename Integer>
void toLittleEndian (Integer value, char* bytes)
{
    // For example, 0x12345678 becomes the bytes 78 56 34 12.
    for (size_t i = 0; i < sizeof (Integer); ++i)
        bytes[i] = (char) ((value >> (8 * i)) & 0xFF);
}
} // namespace

CRiffFile::~CRiffFile()
{
    CRiffFile::close();
}

std::uint32_t CRiffFile::fourCC (const char (&text)[5])
{
    // Read little-endian so that the value equals what readUint32 gives for the same four bytes in
    // the file.
    return juce::ByteOrder::littleEndianInt (text);
}

bool CRiffFile::isValidFourCC (std::uint32_t code)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto c = (char) ((code >> (8 * i)) & 0xFF);

        // Bytes that are not chunk ids, such as zeros past the last chunk, end a walk here.
        if (!(c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }

    return true;
}

bool CRiffFile::isSixtyFourBitForm() const
{
    return formId == fourCC ("RF64") || formId == fourCC ("BW64");
}

void CRiffFile::close()
{
    if (isOpen() && isWriteMode() && headerValid)
    {
        bool allClosed = true;

        // Stops at the first failing ascend; the form size is then left unwritten.
        while (allClosed && !chunks.empty())
            allClosed = ascend() == ok;

        if (allClosed)
            finaliseForm();
    }

    abandon();
}

void CRiffFile::abandon()
{
    chunks.clear();
    headerValid = false;
    CFile::close();
}

int CRiffFile::readFormHeader (juce::InputStream& stream)
{
    // Cleared first, so any failure below leaves the header invalid.
    headerValid = false;

    if (!readUint32 (stream, formId) || !readUint32 (stream, headerRiffSize))
        return shortRead;

    if (formId != fourCC ("RIFF") && !isSixtyFourBitForm())
        return notRiffForm;

    if (!readUint32 (stream, formType))
        return shortRead;

    return ok;
}

int CRiffFile::readRiffHeader()
{
    if (isWriteMode())
        return wrongMode;

    if (input == nullptr)
        return noStream;

    // The header is read from offset 0 wherever the stream stood before.
    if (seek (0) != ok)
        return shortRead;

    const auto result = readFormHeader (*input);
    headerValid = result == ok;
    return result;
}

int CRiffFile::readRiffHeaderForAppend()
{
    if (!isWriteMode())
        return wrongMode;

    if (output == nullptr)
        return noStream;

    // The output stream cannot read, so the header comes through its own input stream.
    juce::FileInputStream header{juce::File (path)};

    if (!header.openedOk())
        return noStream;

    auto result = readFormHeader (header);

    if (result == ok && isSixtyFourBitForm())
    {
        // Closing rewrites the form size inside "ds64", so it must stand where these forms keep it.
        std::uint32_t id = 0, size = 0;

        if (!header.setPosition (ds64Start) || !readUint32 (header, id) || !readUint32 (header, size))
            result = shortRead;
        else if (id != fourCC ("ds64") || size < ds64BodySize)
            result = notRiffForm;
    }

    headerValid = result == ok;
    return result;
}

juce::int64 CRiffFile::getDataStart (const Chunk& chunk) const
{
    // A "LIST" chunk's data follows its 4-byte list type. For example, a LIST at 36 has its data
    // at 48.
    return chunk.start + (chunk.fourCC == fourCC ("LIST") ? 12 : 8);
}

juce::int64 CRiffFile::getPaddedEnd (const Chunk& chunk) const
{
    // For example, a chunk at 36 with size 5 ends at 36 + 8 + 5 + 1 = 50.
    return chunk.start + 8 + (juce::int64) chunk.size + (juce::int64) (chunk.size & 1);
}

bool CRiffFile::readChunkHeader()
{
    if (input == nullptr)
        return false;

    const auto start = input->getPosition();
    std::uint32_t code = 0, size32 = 0;

    if (!readUint32 (*input, code) || !readUint32 (*input, size32) || !isValidFourCC (code))
        return false;

    std::uint64_t size = size32;

    // The real size comes from dataSize, so the "ds64" value must have been read before this chunk
    // is reached.
    if (size32 == sizeInDs64 && code == fourCC ("data") && isSixtyFourBitForm())
        size = dataSize;

    // Inside a chunk the limit is that chunk's padded end; at the top level it is the file's
    // length.
    const auto limit = chunks.empty() ? input->getTotalLength() : getPaddedEnd (chunks.back());

    // The first test keeps a huge size from overflowing the signed sum in the second test.
    if (size > (std::uint64_t) limit || start + 8 + (juce::int64) size > limit)
        return false;

    chunks.push_back ({start, code, size});
    return true;
}

bool CRiffFile::descend (std::uint32_t code)
{
    if (input == nullptr)
        return false;

    // At the top level the search starts after the 12-byte form header; inside a chunk it starts
    // at that chunk's data.
    const auto levelStart = chunks.empty() ? topLevelStart : getDataStart (chunks.back());

    // The first pass searches from the current position to the end of the level, and the second
    // from the level's start. So a chunk that lies before the current position is still found.
    for (int pass = 0; pass < 2; ++pass)
    {
        while (readChunkHeader())
        {
            if (chunks.back().fourCC == code)
                return true;

            // In read mode ascend seeks to the sibling that follows.
            if (ascend() != ok)
                return false;
        }

        if (seek (levelStart) != ok)
            return false;
    }

    return false;
}

int CRiffFile::createChunk (std::uint32_t code)
{
    if (output == nullptr)
        return noStream;

    const auto start = output->getPosition();
    char header[8];
    toLittleEndian (code, header);
    // A zero placeholder, which ascend replaces once the chunk's body has been written.
    toLittleEndian ((std::uint32_t) 0, header + 4);

    if (write (8, header) != ok)
        return writeFailed;

    chunks.push_back ({start, code, 0});
    return ok;
}

int CRiffFile::ascend()
{
    jassert (!chunks.empty());

    if (chunks.empty())
        return noStream;

    // The chunk is copied before it is popped, so its start survives the pop.
    auto chunk = chunks.back();
    chunks.pop_back();

    if (isWriteMode())
    {
        if (output == nullptr)
            return noStream;

        const auto end = output->getPosition();
        // For example, start 100 and end 113 give a size of 5.
        chunk.size = (std::uint64_t) (end - chunk.start - 8);

        // An odd size gets one pad byte, the string's terminating zero, which the size does not
        // count.
        if ((chunk.size & 1) != 0 && write (1, "") != ok)
            return writeFailed;

        const bool isData = chunk.fourCC == fourCC ("data");
        const bool sizeInDs64Chunk = isData && isSixtyFourBitForm();
        char sizeField[4];
        // A 64-bit form's "data" chunk gets 0xFFFFFFFF because its size belongs in "ds64". Every
        // other size is clamped to 32 bits.
        toLittleEndian (sizeInDs64Chunk ? sizeInDs64
                                        : (std::uint32_t) juce::jmin (chunk.size, (std::uint64_t) sizeInDs64),
                        sizeField);

        if (seek (chunk.start + 4) != ok || write (4, sizeField) != ok)
            return writeFailed;

        if (isData)
            dataSize = chunk.size;
    }

    // When writing, the padded end is the file's end, so the next chunk is appended after the pad.
    return seek (getPaddedEnd (chunk));
}

int CRiffFile::readInChunk (size_t numBytes, void* destination)
{
    if (input == nullptr)
        return noStream;

    // Compared against the chunk's end without its pad byte.
    if (!chunks.empty() && (std::uint64_t) (input->getPosition() + (juce::int64) numBytes) >
                               (std::uint64_t) (chunks.back().start + 8 + (juce::int64) chunks.back().size))
        return pastChunkEnd;

    return read (numBytes, destination);
}

int CRiffFile::finaliseForm()
{
    if (output == nullptr)
        return noStream;

    // Everything after the id and size fields. For example, a 1000-byte file gives 992.
    const auto formSize = (std::uint64_t) output->getPosition() - 8;

    if (isSixtyFourBitForm())
    {
        // The 32-bit field stays 0xFFFFFFFF; readers take the form's size from "ds64".
        char field[8];
        toLittleEndian (formSize, field);
        return seek (ds64RiffSizeOffset) == ok ? write (8, field) : writeFailed;
    }

    if (formId != fourCC ("RIFF"))
        return ok;

    char field[4];
    // Clamped, so a plain RIFF larger than 4 GiB records 0xFFFFFFFF.
    toLittleEndian ((std::uint32_t) juce::jmin (formSize, (std::uint64_t) sizeInDs64), field);
    return seek (4) == ok ? write (4, field) : writeFailed;
}
