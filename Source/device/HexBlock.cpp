/*
 * Splits a decoded Intel HEX image into runs of consecutive addresses and turns each run into a
 * HexBlock aligned to 256-byte pages. loadHexBlocks walks the file's cursor one address at a time
 * and closes a run at each gap. makeBlock then fills the run's bytes from the content.
 */
#include "device/HexBlock.h"

#include "device/IntelHexFile.h"

#include <sstream>

namespace
{
HexBlock makeBlock (const IntelHexFile::Content& content, std::uint32_t first, std::uint32_t last)
{
    HexBlock block;
    // A run from 0x1234 to 0x12FF gives firstPage 0x12, startAddress 0x1200, endAddress 0x1300 and
    // lastPage 0x13, which is one past the run's last page.
    block.firstPage = first >> 8;
    block.lastPage = (last + 1) >> 8;
    block.startAddress = block.firstPage << 8;
    block.endAddress = last + 1;
    // Bytes the image does not define stay 0xFF.
    block.data.resize ((size_t) ((std::uint64_t) last - block.startAddress + 1), 0xFF);

    // The run itself, then whatever the image has in the front part of its first page.
    for (auto i = content.lower_bound (block.startAddress); i != content.end() && i->first <= last; ++i)
        block.data[i->first - block.startAddress] = i->second;

    return block;
}
} // namespace

std::vector<HexBlock> loadHexBlocks (std::unique_ptr<juce::InputStream> stream)
{
    // A null stream, or an image without data, gives no blocks.
    if (stream == nullptr)
        return {};

    IntelHexFile file;
    std::istringstream text (stream->readEntireStreamAsString().toStdString());
    IntelHexFile::decode (text, file);

    std::vector<HexBlock> blocks;
    const auto& content = file.getContent();

    if (content.empty())
        return blocks;

    file.setCursor (content.begin());
    auto first = content.begin()->first;
    auto previous = first;

    while (!file.isAtLastAddress())
    {
        file.setCursor (std::next (file.getCursor()));
        const auto address = file.getCursor()->first;

        // A gap ends the current run at previous, and the next run starts at this address.
        if (address != previous + 1)
        {
            blocks.push_back (makeBlock (content, first, previous));
            first = address;
        }

        previous = address;
    }

    blocks.push_back (makeBlock (content, first, previous));
    return blocks;
}
