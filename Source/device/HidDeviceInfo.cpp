/*
 * Builds the text vendor#product#serial and folds each of its UTF-8 bytes into a 64-bit hash,
 * returning the low 32 bits as the id.
 */
#include "device/HidDeviceInfo.h"

int HidDeviceInfo::getId() const
{
    const auto text = juce::String (vendorId) + "#" + juce::String (productId) + "#" + serialNumber;

    std::uint64_t hash = 0xcbf29ce484222325ull;

    for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
    {
        hash ^= (std::uint8_t) *byte;
        hash *= 0x100000001b3ull;
    }

    return (int) (std::uint32_t) hash;
}
