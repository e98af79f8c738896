/*
 * Builds test pages of an Ogg-style stream. makePage writes the header with a zeroed CRC field,
 * then the lacing table and the body. It then computes the CRC over the whole page and patches it
 * in, XORed with crcError. appendPage adds one such page at the end of a file.
 */
#include "support/OggPageWriter.h"

std::uint32_t OggPageWriter::computeCrc (const void* data, size_t size)
{
    std::uint32_t crc = 0;
    auto* bytes = static_cast<const std::uint8_t*> (data);

    for (size_t i = 0; i < size; ++i)
    {
        // Each byte enters at the top eight bits and is shifted out most significant bit first,
        // one polynomial step per bit; an empty input gives 0.
        crc ^= (std::uint32_t) bytes[i] << 24;

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }

    return crc;
}

std::vector<std::uint8_t> OggPageWriter::makeLacing (size_t packetBytes)
{
    // A 600-byte packet gives 255, 255, 90; a multiple of 255 still ends in 0, so 510 gives 255,
    // 255, 0.
    std::vector<std::uint8_t> lacing (packetBytes / 255, 255);
    lacing.push_back ((std::uint8_t) (packetBytes % 255));
    return lacing;
}

juce::MemoryBlock OggPageWriter::makePage (const Page& page)
{
    const auto lacing = page.lacing.empty() ? makeLacing (page.body.getSize()) : page.lacing;
    jassert (lacing.size() <= 255);

    juce::MemoryOutputStream out;
    out.write ("OggS", 4);
    out.writeByte (0); // version
    out.writeByte ((char) page.headerType);
    out.writeInt64 ((juce::int64) page.granule);
    out.writeInt ((int) page.serial);
    out.writeInt ((int) page.sequence);
    out.writeInt (0); // CRC, filled in below
    out.writeByte ((char) lacing.size());
    out.write (lacing.data(), lacing.size());
    out << page.body;

    auto bytes = out.getMemoryBlock();
    // The CRC field is still zero here, as the checksum needs. The result goes little-endian at
    // offset 22, after the 4+1+1+8+4+4 bytes of the fields before it.
    const auto crc = computeCrc (bytes.getData(), bytes.getSize()) ^ page.crcError;

    for (int i = 0; i < 4; ++i)
        bytes[22 + i] = (char) (crc >> (8 * i));

    return bytes;
}

bool OggPageWriter::appendPage (const juce::File& file, const Page& page)
{
    // FileOutputStream opens an existing file at its end.
    juce::FileOutputStream out (file);

    if (out.failedToOpen())
        return false;

    const auto bytes = makePage (page);
    const bool written = out.write (bytes.getData(), bytes.getSize());
    out.flush();
    return written && out.getStatus().wasOk();
}
