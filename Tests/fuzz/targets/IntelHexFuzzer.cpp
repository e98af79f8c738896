// Feeds arbitrary text to the Intel HEX reader and cuts the result into firmware blocks, as the
// updater does with an archive entry; every block must hold exactly the bytes of its addresses
// (the end address wraps after the last one, as 32-bit addresses do).
// Seeds are in corpus/IntelHexFuzzer; scripts/fuzz.sh runs it.
#include "device/HexBlock.h"
#include "fuzz/targets/FuzzTarget.h"

namespace
{
bool run (const std::uint8_t* data, std::size_t size)
{
    const auto blocks = loadHexBlocks (std::make_unique<juce::MemoryInputStream> (data, size, false));

    for (const auto& block : blocks)
        if (block.data.size() != (std::uint32_t) (block.endAddress - block.startAddress) ||
            block.startAddress != block.firstPage << 8)
            return false;

    return true;
}

const FuzzTarget::Registration registration ({"IntelHexFuzzer", run, {}});
} // namespace
