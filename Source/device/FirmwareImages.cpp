#include "device/FirmwareImages.h"

#include "device/EmbeddedFirmware.h"
#include "device/KnownDevice.h"

namespace
{
std::unique_ptr<juce::MemoryInputStream> openInPlace (const EmbeddedFirmware::Blob& blob)
{
    return std::make_unique<juce::MemoryInputStream> (blob.data, blob.size, false);
}
} // namespace

std::unique_ptr<juce::MemoryInputStream> openFirmwareImage (std::uint16_t vendorId, std::uint16_t productId)
{
    if (vendorId != makerVendorId || (productId != transmitterProductId && productId != receiverProductId))
        return nullptr;

    return openInPlace (EmbeddedFirmware::archive);
}

std::unique_ptr<juce::MemoryInputStream> openLoaderImage (int index)
{
    if (index < 0 || index >= (int) std::size (EmbeddedFirmware::loaders))
        return nullptr;

    return openInPlace (EmbeddedFirmware::loaders[index]);
}

bool isPlaceholderFirmware()
{
    return EmbeddedFirmware::isPlaceholder;
}
