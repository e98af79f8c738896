/*
 * Reads a whole RIFF, RF64 or BW64 file into memory and lists its chunks. walkRiff reads the
 * 12-byte form header, then walkLevel walks the chunks after it, recursing into each LIST body.
 * The readLE helpers decode little-endian fields and return 0 where a field would run past the
 * vector.
 */
#include "support/RiffWalker.h"

#include <fstream>
#include <iterator>

std::uint32_t readLE32 (const std::vector<std::uint8_t>& bytes, size_t offset)
{
    if (offset + 4 > bytes.size())
        return 0;

    return (std::uint32_t) bytes[offset] | ((std::uint32_t) bytes[offset + 1] << 8) |
           ((std::uint32_t) bytes[offset + 2] << 16) | ((std::uint32_t) bytes[offset + 3] << 24);
}

std::uint16_t readLE16 (const std::vector<std::uint8_t>& bytes, size_t offset)
{
    if (offset + 2 > bytes.size())
        return 0;

    return (std::uint16_t) (bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint64_t readLE64 (const std::vector<std::uint8_t>& bytes, size_t offset)
{
    return (std::uint64_t) readLE32 (bytes, offset) | ((std::uint64_t) readLE32 (bytes, offset + 4) << 32);
}

namespace
{
std::string idAt (const std::vector<std::uint8_t>& bytes, size_t offset)
{
    return std::string (bytes.begin() + (long) offset, bytes.begin() + (long) offset + 4);
}

// Walks [begin, end) of the file; false when a chunk does not fit.
// An RF64 form writes 0xFFFFFFFF into its "data" size and keeps the real one in "ds64" (rf64DataSize).
bool walkLevel (const std::vector<std::uint8_t>& bytes,
                size_t begin,
                size_t end,
                std::uint64_t rf64DataSize,
                std::vector<RiffWalk::Chunk>& out)
{
    auto pos = begin;

    while (pos + 8 <= end)
    {
        RiffWalk::Chunk chunk;
        chunk.id = idAt (bytes, pos);
        chunk.offset = pos;
        chunk.size = readLE32 (bytes, pos + 4);

        // For a plain RIFF form walkRiff passes 0xFFFFFFFF here, so the size stays as written.
        if (chunk.id == "data" && chunk.size == 0xFFFFFFFFu)
            chunk.size = rf64DataSize;

        if (pos + 8 + chunk.size > end)
            return false;

        chunk.body.assign (bytes.begin() + (long) pos + 8, bytes.begin() + (long) (pos + 8 + chunk.size));

        if (chunk.id == "LIST")
        {
            // A LIST body needs its 4-byte type before any children; the children span the rest of
            // the body, from pos + 12 to its end.
            if (chunk.size < 4)
                return false;

            chunk.listType = idAt (bytes, pos + 8);

            if (!walkLevel (bytes, pos + 12, pos + 8 + chunk.size, rf64DataSize, chunk.children))
                return false;
        }

        out.push_back (std::move (chunk));
        // Chunks are padded to an even length: a 5-byte body moves pos by 8 + 5 + 1 = 14.
        pos += 8 + out.back().size + (out.back().size & 1);
    }

    // A pad byte may carry pos past end, which still counts as complete; 1 to 7 leftover bytes
    // leave pos below end and give false.
    return pos >= end;
}
} // namespace

const RiffWalk::Chunk* RiffWalk::find (const std::string& id) const
{
    for (auto& c : chunks)
        if (c.id == id)
            return &c;

    return nullptr;
}

RiffWalk walkRiff (const std::string& path)
{
    RiffWalk walk;
    std::ifstream in (path, std::ios::binary);
    const std::vector<std::uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    walk.fileLength = bytes.size();

    if (bytes.size() < 12)
        return walk;

    walk.formId = idAt (bytes, 0);
    walk.formSize = readLE32 (bytes, 4);
    walk.formType = idAt (bytes, 8);

    const bool rf64 = walk.formId == "RF64" || walk.formId == "BW64";
    // Offset 28 is the data size in a ds64 chunk placed first: 12 form bytes, its 8-byte chunk
    // header, then the 8-byte RIFF size.
    walk.ok = walkLevel (bytes, 12, bytes.size(), rf64 ? readLE64 (bytes, 28) : 0xFFFFFFFFu, walk.chunks);
    return walk;
}
