#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

/** One run of consecutive addresses of a firmware image, widened at its front to a 256-byte page. */
struct HexBlock
{
    std::uint32_t firstPage = 0;    // start >> 8
    std::uint32_t lastPage = 0;     // end >> 8
    std::uint32_t startAddress = 0; // firstPage << 8
    std::uint32_t endAddress = 0;   // one past the run's last address
    std::vector<std::uint8_t> data; // the bytes from startAddress up to endAddress
};

/**
    Decodes an Intel HEX image and cuts it into runs of consecutive addresses, in address order.
    A run that starts inside a page gets the image's own bytes for the front of that page, and
    0xFF where the image has none. A null stream gives no blocks.
*/
std::vector<HexBlock> loadHexBlocks (std::unique_ptr<juce::InputStream> stream);
