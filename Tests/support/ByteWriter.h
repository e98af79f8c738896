#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

/** Builds little-endian binary fixtures byte by byte (chunk files, hand-made headers). */
struct ByteWriter
{
    std::vector<std::uint8_t> bytes;

    ByteWriter& text (const std::string& s)
    {
        bytes.insert (bytes.end(), s.begin(), s.end());
        return *this;
    }

    ByteWriter& u16 (std::uint16_t v) { return le (v, 2); }
    ByteWriter& u32 (std::uint32_t v) { return le (v, 4); }
    ByteWriter& u64 (std::uint64_t v) { return le (v, 8); }

    ByteWriter& zeros (size_t n)
    {
        bytes.insert (bytes.end(), n, 0);
        return *this;
    }

    /** Writes the bytes over the file (creating it). */
    bool saveTo (const juce::File& file) const { return file.replaceWithData (bytes.data(), bytes.size()); }

private:
    ByteWriter& le (std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes.push_back ((std::uint8_t) (v >> (8 * i)));

        return *this;
    }
};
