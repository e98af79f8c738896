// Writes the C++ source that carries the program's firmware (the definitions declared in
// Source/device/EmbeddedFirmware.h).
//
//   zc_firmware_source OUT.cpp                                  placeholder archive and loaders
//   zc_firmware_source OUT.cpp ARCHIVE LOADER_SMALL LOADER_LARGE  these files, as they stand
//
// The placeholder is made of our own bytes: a stored ZIP with the entry names the updater looks
// for, Intel HEX main, radio and NVS images shaped like the real ones (page-aligned runs with
// gaps, a run longer than the unit's 14,000-byte credit window, an odd-length main run that ends
// inside a page, a record that crosses a 64 KiB boundary), opaque OTA images (one a multiple of
// the 1536-byte chunk, one not) and loaders of 76 and 9,872 bytes. Its output is the same on
// every run, so that builds are reproducible.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

struct Run
{
    std::uint32_t start;
    std::uint32_t length;
};

struct Entry
{
    std::string name;
    Bytes data;
};

class PseudoRandom
{
public:
    explicit PseudoRandom (std::uint32_t seed) : state (seed != 0 ? seed : 1u) {}

    std::uint8_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (std::uint8_t) (state >> 24);
    }

    Bytes bytes (std::size_t count)
    {
        Bytes result (count);
        for (auto& b : result)
            b = next();
        return result;
    }

private:
    std::uint32_t state;
};

void appendRecord (
    std::string& text, std::uint8_t type, std::uint16_t offset, const std::uint8_t* data, std::size_t size)
{
    Bytes record{(std::uint8_t) size, (std::uint8_t) (offset >> 8), (std::uint8_t) offset, type};
    record.insert (record.end(), data, data + size);

    std::uint8_t sum = 0;
    for (const auto b : record)
        sum = (std::uint8_t) (sum + b);
    record.push_back ((std::uint8_t) (0x100 - sum));

    text += ':';
    for (const auto b : record)
    {
        char pair[3];
        std::snprintf (pair, sizeof (pair), "%02X", (unsigned) b);
        text += pair;
    }
    text += "\r\n";
}

// Each run opens with a 24-byte record and goes on in 32-byte records, so that a run that
// starts 4 KiB below a 64 KiB boundary has a record across it. A type 04 record comes whenever
// the next record starts in another 64 KiB segment.
Bytes makeHexImage (const std::vector<Run>& runs, std::uint32_t seed)
{
    PseudoRandom random (seed);
    std::string text;
    std::uint32_t segment = 0;

    for (const auto& run : runs)
    {
        const auto data = random.bytes (run.length);
        std::size_t done = 0;

        while (done < data.size())
        {
            const auto address = run.start + (std::uint32_t) done;

            if ((address >> 16) != segment)
            {
                segment = address >> 16;
                const std::uint8_t upper[] = {(std::uint8_t) (segment >> 8), (std::uint8_t) segment};
                appendRecord (text, 0x04, 0, upper, 2);
            }

            const auto size = std::min<std::size_t> (done == 0 ? 24 : 32, data.size() - done);
            appendRecord (text, 0x00, (std::uint16_t) address, data.data() + done, size);
            done += size;
        }
    }

    appendRecord (text, 0x01, 0, nullptr, 0);
    return Bytes (text.begin(), text.end());
}

Bytes makeBlob (std::size_t size, std::uint32_t seed)
{
    auto blob = PseudoRandom (seed).bytes (size);
    const char tag[] = "ZCPL";
    std::copy (tag, tag + 4, blob.begin());
    return blob;
}

std::vector<Entry> makePlaceholderEntries()
{
    const std::vector<Run> mainRuns{
        {0x00000000, 0x0300}, {0x00001000, 0x1080}, {0x0000F000, 16000}, {0x00020000, 7651}};
    const std::vector<Run> radioRuns{{0x00000000, 0x1000}, {0x00003000, 9000}, {0x00008000, 15001}};
    const std::vector<Run> nvsRuns{{0x000FE000, 0x200}};
    constexpr std::size_t chunk = 1536;

    return {
        {"OlvinFp-no-nrf_v0020.spihex", makeHexImage (mainRuns, 0x5A0001)},
        {"OlvinFp_v0020_NvsSector_default_and_asrc.hex", makeHexImage (nvsRuns, 0x5A0002)},
        {"OlvinPp-no-nrf_v0020.spihex", makeHexImage (mainRuns, 0x5A0003)},
        {"OlvinPp_v0020_NvsSector_default_and_biquad_coeffs_enabled.hex", makeHexImage (nvsRuns, 0x5A0004)},
        {"nRF52Fp_v0020.hex", makeHexImage (radioRuns, 0x5A0005)},
        {"nRF52Pp_v0020.hex", makeHexImage (radioRuns, 0x5A0006)},
        {"vel2_rx_1.68_ota.bin", makeBlob (48 * chunk + 512, 0x5A0007)},
        {"vel2_tx_1.68_ota.bin", makeBlob (24 * chunk, 0x5A0008)},
    };
}

void put16 (Bytes& out, unsigned value)
{
    out.push_back ((std::uint8_t) value);
    out.push_back ((std::uint8_t) (value >> 8));
}

void put32 (Bytes& out, std::uint32_t value)
{
    put16 (out, value & 0xFFFF);
    put16 (out, value >> 16);
}

// A ZIP archive whose entries are stored without compression, with a fixed time stamp.
Bytes makeStoredZip (const std::vector<Entry>& entries, const std::string& comment)
{
    constexpr unsigned dosTime = 0x6000; // 12:00:00
    constexpr unsigned dosDate = 0x5A21; // 2025-01-01
    Bytes out;
    Bytes directory;

    for (const auto& entry : entries)
    {
        const auto crc = (std::uint32_t) crc32 (0L, entry.data.data(), (uInt) entry.data.size());
        const auto offset = (std::uint32_t) out.size();

        for (auto* header : {&out, &directory})
        {
            const bool central = header == &directory;
            put32 (*header, central ? 0x02014B50u : 0x04034B50u);
            if (central)
                put16 (*header, 20); // made by
            put16 (*header, 10);     // needed to extract
            put16 (*header, 0);      // flags
            put16 (*header, 0);      // stored
            put16 (*header, dosTime);
            put16 (*header, dosDate);
            put32 (*header, crc);
            put32 (*header, (std::uint32_t) entry.data.size());
            put32 (*header, (std::uint32_t) entry.data.size());
            put16 (*header, (unsigned) entry.name.size());
            put16 (*header, 0); // extra field
            if (central)
            {
                put16 (*header, 0); // comment
                put16 (*header, 0); // disk
                put16 (*header, 0); // internal attributes
                put32 (*header, 0); // external attributes
                put32 (*header, offset);
            }
            header->insert (header->end(), entry.name.begin(), entry.name.end());
        }

        out.insert (out.end(), entry.data.begin(), entry.data.end());
    }

    const auto directoryOffset = (std::uint32_t) out.size();
    out.insert (out.end(), directory.begin(), directory.end());
    put32 (out, 0x06054B50u);
    put16 (out, 0);
    put16 (out, 0);
    put16 (out, (unsigned) entries.size());
    put16 (out, (unsigned) entries.size());
    put32 (out, (std::uint32_t) directory.size());
    put32 (out, directoryOffset);
    put16 (out, (unsigned) comment.size());
    out.insert (out.end(), comment.begin(), comment.end());
    return out;
}

bool readFile (const char* path, Bytes& out)
{
    std::ifstream in (path, std::ios::binary);
    out.assign (std::istreambuf_iterator<char> (in), {});
    return in.good() || in.eof();
}

void writeArray (std::ostream& out, const char* name, const Bytes& data)
{
    out << "const unsigned char " << name << "[] = {";
    for (std::size_t i = 0; i < data.size(); ++i)
        out << (i % 24 == 0 ? "\n    " : "") << (unsigned) data[i] << ',';
    out << (data.empty() ? "0" : "") << "\n};\n\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 5)
    {
        std::cerr << "usage: " << argv[0] << " OUT.cpp [ARCHIVE LOADER_SMALL LOADER_LARGE]\n";
        return 2;
    }

    const bool placeholder = argc == 2;
    Bytes archive, loaderSmall, loaderLarge;

    if (placeholder)
    {
        archive = makeStoredZip (makePlaceholderEntries(), "Zelk Corvane placeholder firmware, not for real units");
        loaderSmall = makeBlob (76, 0x5A0009);
        loaderLarge = makeBlob (9872, 0x5A000A);
    }
    else if (!readFile (argv[2], archive) || !readFile (argv[3], loaderSmall) || !readFile (argv[4], loaderLarge) ||
             archive.empty() || loaderSmall.empty() || loaderLarge.empty())
    {
        std::cerr << argv[0] << ": cannot read the firmware files\n";
        return 1;
    }

    std::ofstream out (argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated by Tools/MakeFirmwareSource.cpp; do not edit.\n"
        << "#include \"device/EmbeddedFirmware.h\"\n\nnamespace\n{\n";
    writeArray (out, "archiveBytes", archive);
    writeArray (out, "loaderSmallBytes", loaderSmall);
    writeArray (out, "loaderLargeBytes", loaderLarge);
    out << "} // namespace\n\nnamespace EmbeddedFirmware\n{\n"
        << "const Blob archive{archiveBytes, " << archive.size() << "};\n"
        << "const Blob loaders[2]{{loaderSmallBytes, " << loaderSmall.size() << "}, {loaderLargeBytes, "
        << loaderLarge.size() << "}};\n"
        << "const bool isPlaceholder = " << (placeholder ? "true" : "false") << ";\n"
        << "} // namespace EmbeddedFirmware\n";

    out.close();
    if (!out)
    {
        std::cerr << argv[0] << ": cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
