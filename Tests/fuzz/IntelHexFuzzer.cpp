// Feeds arbitrary text to the Intel HEX reader and cuts the result into firmware blocks, as the
// updater does with an archive entry. Seeds are in corpus/IntelHexFuzzer; a run, from the build folder:
//   mkdir -p corpus && Tests/IntelHexFuzzer corpus ../Tests/fuzz/corpus/IntelHexFuzzer -max_total_time=600
#include "device/HexBlock.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    loadHexBlocks (std::make_unique<juce::MemoryInputStream> (data, size, false));
    return 0;
}
