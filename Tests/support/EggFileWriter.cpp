/*
 * Builds an Ogg-paged file in memory. Each add method fills an OggPageWriter::Page, takes the next
 * sequence number for its serial and appends the page's bytes, while addRaw appends bytes
 * unframed. peaksWritten and the per-serial counters carry over between calls, so the order of
 * calls decides the granules and sequence numbers.
 */
#include "support/EggFileWriter.h"

namespace
{
constexpr std::uint64_t samplesPerPeak = 3072;
}

EggFileWriter& EggFileWriter::addPeaks (const std::vector<std::uint8_t>& peaks)
{
    // The granule counts the peaks up to and including this page; e.g. a page of 1000 then one of
    // 157 give 3072000 and 3554304.
    return addPeaks (peaks, (peaksWritten + peaks.size()) * samplesPerPeak);
}

EggFileWriter& EggFileWriter::addPeaks (const std::vector<std::uint8_t>& peaks, std::uint64_t granule)
{
    OggPageWriter::Page page;
    page.granule = granule;
    page.serial = 0;
    page.sequence = nextSequence (0);
    page.body.append (peaks.data(), peaks.size());
    // Pages with a given granule also advance the count used by later automatic ones.
    peaksWritten += peaks.size();
    return addPage (page);
}

EggFileWriter& EggFileWriter::addRecords (const std::vector<Record>& records, int trailingBytes)
{
    OggPageWriter::Page page;
    page.serial = 1;
    page.sequence = nextSequence (1);

    for (const auto& record : records)
        page.body.append (makeRecord (record).getData(), 16);

    // The partial tail is a marker's first bytes, so trailingBytes must lie within 0 to 16.
    const auto partial = makeRecord (marker);
    page.body.append (partial.getData(), (size_t) trailingBytes);
    return addPage (page);
}

EggFileWriter& EggFileWriter::addFirstPage (std::uint32_t serial, const juce::MemoryBlock& body)
{
    OggPageWriter::Page page;
    page.headerType = OggPageWriter::firstPage;
    page.serial = serial;
    // Only serials 0 and 1 have counters, shared with the peaks and records pages; other serials
    // take 0.
    page.sequence = serial < 2 ? nextSequence (serial) : 0;
    page.body = body;
    return addPage (page);
}

EggFileWriter& EggFileWriter::addPage (const OggPageWriter::Page& page)
{
    const auto pageBytes = OggPageWriter::makePage (page);
    bytes.append (pageBytes.getData(), pageBytes.getSize());
    return *this;
}

EggFileWriter& EggFileWriter::addRaw (const juce::MemoryBlock& raw)
{
    bytes.append (raw.getData(), raw.getSize());
    return *this;
}

bool EggFileWriter::writeTo (const juce::File& file) const
{
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock EggFileWriter::makeRecord (Record record)
{
    // Filler that no reader should mistake for anything: a rising pattern.
    std::uint8_t data[16];

    for (int i = 0; i < 16; ++i)
        data[i] = (std::uint8_t) (0x40 + i);

    // The value goes little-endian at offsets 3 and 4: 0x1234 gives 0x34 then 0x12. Bytes 1, 2 and
    // 5 to 15 keep the filler.
    data[0] = record.type;
    data[3] = (std::uint8_t) (record.value & 0xFF);
    data[4] = (std::uint8_t) (record.value >> 8);
    return {data, sizeof (data)};
}

std::uint32_t EggFileWriter::nextSequence (std::uint32_t serial)
{
    // Post-increment: each serial's first page gets 0.
    return sequences[serial]++;
}
