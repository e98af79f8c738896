#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/**
    The embedded firmware archive for the maker's transmitter (0x1E) or receiver (0x1F): a stream
    that reads the archive in place, or null for any other vendor or product.
*/
std::unique_ptr<juce::MemoryInputStream> openFirmwareImage (std::uint16_t vendorId, std::uint16_t productId);

/** The embedded loader program of this upload position (0: the small one, 1: the large one), or null. */
std::unique_ptr<juce::MemoryInputStream> openLoaderImage (int index);

/** True when the embedded firmware is the placeholder, which only simulated units may receive. */
bool isPlaceholderFirmware();
