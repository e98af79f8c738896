#pragma once

#include "audio/formats/CFile.h"

#include <cstdint>
#include <vector>

/**
    Navigates and writes the chunks of a RIFF, RF64 or BW64 file over a stack of open chunks
    (innermost last). Opened for reading it descends into chunks and steps over them; opened for
    writing ("wb") it appends new chunks at the end of an existing file and, on close, fixes the
    sizes of every chunk still open and the size of the whole form.

    Every size read from the file is checked against the chunk around it (or the file's length at
    the top level), so a damaged file ends the walk instead of sending it outside the file.
*/
class CRiffFile : public CFile
{
public:
    /** One open chunk: where its FourCC stands, the FourCC, and its size (without the pad byte). */
    struct Chunk
    {
        juce::int64 start = 0;
        std::uint32_t fourCC = 0;
        std::uint64_t size = 0;
    };

    CRiffFile() = default;
    ~CRiffFile() override;

    /** In write mode with a valid header, closes every open chunk and the form; then closes the file. */
    void close() override;

    /** Closes the file without fixing any size, leaving what was appended outside the form. */
    void abandon();

    /** Reads the form header of a file opened for reading. */
    int readRiffHeader();

    /** Reads the form header of a file opened for appending, through a separate input stream. */
    int readRiffHeaderForAppend();

    /** Reads the chunk header at the current position and pushes the chunk. */
    bool readChunkHeader();

    /** Finds the chunk with this FourCC at the current level (searching the level twice at most) and enters it. */
    bool descend (std::uint32_t fourCC);

    /** Writes a chunk header with a zero size at the current position and pushes the chunk. */
    int createChunk (std::uint32_t fourCC);

    /** Leaves the innermost chunk: when writing, its size and pad byte are written first. */
    int ascend();

    /** Reads from the innermost chunk's data; pastChunkEnd when the chunk holds fewer bytes. */
    int readInChunk (size_t numBytes, void* destination);

    std::uint32_t getFormId() const { return formId; }
    std::uint32_t getFormType() const { return formType; }
    std::uint64_t getDataSize() const { return dataSize; }
    bool isHeaderValid() const { return headerValid; }
    int getNumOpenChunks() const { return (int) chunks.size(); }
    const Chunk* getInnermostChunk() const { return chunks.empty() ? nullptr : &chunks.back(); }

    /** The FourCC of four characters, as it reads from a little-endian file. */
    static std::uint32_t fourCC (const char (&text)[5]);

    /** True when every character is a space, a digit or an ASCII letter. */
    static bool isValidFourCC (std::uint32_t code);

protected:
    /** True for the RF64 and BW64 forms, whose 64-bit sizes live in the "ds64" chunk. */
    bool isSixtyFourBitForm() const;

    std::uint32_t formId = 0, formType = 0;
    std::uint32_t headerRiffSize = 0;
    std::uint64_t dataSize = 0;
    bool headerValid = false;
    std::vector<Chunk> chunks;

private:
    int readFormHeader (juce::InputStream& stream);
    juce::int64 getDataStart (const Chunk& chunk) const;
    juce::int64 getPaddedEnd (const Chunk& chunk) const;
    int finaliseForm();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CRiffFile)
};
