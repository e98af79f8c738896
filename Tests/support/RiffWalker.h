#pragma once

#include <cstdint>
#include <string>
#include <vector>

/**
    A small RIFF reader for tests, written apart from the program's chunk classes so that it can
    judge them: it reads the whole file and lists its chunks (and the chunks inside "LIST") as
    they stand, without trusting any size beyond the file's end.
*/
struct RiffWalk
{
    struct Chunk
    {
        std::string id;
        std::uint64_t offset = 0; // of the FourCC
        std::uint64_t size = 0;   // as written in the header (from "ds64" for an RF64 "data")
        std::vector<std::uint8_t> body;
        std::string listType;        // "LIST" chunks only
        std::vector<Chunk> children; // "LIST" chunks only
    };

    bool ok = false; // the whole file was walked with every chunk inside it
    std::string formId, formType;
    std::uint32_t formSize = 0;
    std::uint64_t fileLength = 0;
    std::vector<Chunk> chunks;

    /** The first top-level chunk with this id, or null. */
    const Chunk* find (const std::string& id) const;
};

/** Walks the file at this path. */
RiffWalk walkRiff (const std::string& path);

/** Little-endian integers from a byte vector, for reading chunk bodies in tests. */
std::uint32_t readLE32 (const std::vector<std::uint8_t>& bytes, size_t offset);
std::uint16_t readLE16 (const std::vector<std::uint8_t>& bytes, size_t offset);
std::uint64_t readLE64 (const std::vector<std::uint8_t>& bytes, size_t offset);
