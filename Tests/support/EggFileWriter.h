#pragma once

#include "support/OggPageWriter.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/**
    Builds peaks-and-markers files (".EGG") as the transmitter lays them out, page by page:
    peaks on serial 0 (the granule counts recording samples, 3072 per peak), 16-byte records on
    serial 1, and the oddities a reader must live with (a stream's first page, garbage between
    pages, pages of other streams, any raw bytes). Sequence numbers count up per serial.
*/
class EggFileWriter
{
public:
    /** A record's type byte and the 16-bit value at offset 3; the other bytes are filler. */
    struct Record
    {
        std::uint8_t type = 0;
        std::uint16_t value = 0;
    };

    /** A record that marks its second, and one that does not. */
    static constexpr Record marker{0, 0};
    static constexpr Record plain{2, 0};

    /** A page of peaks whose granule is the recording samples up to its last peak. */
    EggFileWriter& addPeaks (const std::vector<std::uint8_t>& peaks);

    /** A page of peaks with the granule given. */
    EggFileWriter& addPeaks (const std::vector<std::uint8_t>& peaks, std::uint64_t granule);

    /** A page of records, followed in its packet by `trailingBytes` bytes of a partial record. */
    EggFileWriter& addRecords (const std::vector<Record>& records, int trailingBytes = 0);

    /** The first page of a stream (header type 2) with the body given. */
    EggFileWriter& addFirstPage (std::uint32_t serial, const juce::MemoryBlock& body);

    /** Any page; its sequence number is used as given. */
    EggFileWriter& addPage (const OggPageWriter::Page& page);

    /** Bytes that are not a page. */
    EggFileWriter& addRaw (const juce::MemoryBlock& bytes);

    /** The file so far. */
    const juce::MemoryBlock& getBytes() const { return bytes; }

    /** Writes the file (replacing one that exists); false when it cannot be written. */
    bool writeTo (const juce::File& file) const;

    /** The 16 bytes of a record. */
    static juce::MemoryBlock makeRecord (Record record);

private:
    std::uint32_t nextSequence (std::uint32_t serial);

    juce::MemoryBlock bytes;
    std::uint64_t peaksWritten = 0;
    std::uint32_t sequences[2] = {0, 0};
};
