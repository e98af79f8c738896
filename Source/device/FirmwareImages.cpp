/*
 * Hands out streams over the firmware bytes built into the program and finds images inside a ZIP
 * archive. The embedded archive and loader programs are read in place. openFirmwareArchive wraps
 * either the embedded archive or bytes given by the caller in a juce::ZipFile. openArchiveImage
 * then picks one entry of that archive by parts of its name.
 */
#include "device/FirmwareImages.h"

#include "device/EmbeddedFirmware.h"
#include "device/KnownDevice.h"

#include <algorithm>

namespace
{
std::unique_ptr<juce::MemoryInputStream> openInPlace (const EmbeddedFirmware::Blob& blob)
{
    // False: the stream reads the blob's bytes where they lie instead of keeping its own copy.
    return std::make_unique<juce::MemoryInputStream> (blob.data, blob.size, false);
}

// What the archive entry of each image type has in its name (all parts must occur).
const juce::StringArray& namePartsOf (FirmwareImageType type)
{
    // Indexed by the enum's value, so the rows must stay in the order of FirmwareImageType.
    static const juce::StringArray parts[] = {
        {"nRF52Fp"},
        {"nRF52Pp"},
        {"vel2_rx", "_ota"},
        {"vel2_tx", "_ota"},
        {"OlvinFp", "_NvsSector_"},
        {"OlvinFp", "-no-nrf"},
        {"OlvinPp", "_NvsSector_"},
        {"OlvinPp", "-no-nrf"},
    };
    // A type outside the table gets this single part instead, so only an entry whose name contains
    // it can match.
    static const juce::StringArray invalid{"INVALID_TOKEN"};
    const auto index = (size_t) type;
    return index < std::size (parts) ? parts[index] : invalid;
}
} // namespace

std::unique_ptr<juce::MemoryInputStream> openFirmwareImage (std::uint16_t vendorId, std::uint16_t productId)
{
    // The transmitter and the receiver share the one archive; the product only decides whether a
    // stream is returned at all.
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

std::unique_ptr<juce::ZipFile> openFirmwareArchive (const juce::MemoryBlock& replacement)
{
    std::unique_ptr<juce::InputStream> stream;

    // The receiver's ids always pass the check in openFirmwareImage, so the embedded archive is
    // used.
    if (replacement.isEmpty())
        stream = openFirmwareImage (makerVendorId, receiverProductId);
    else
        stream = std::make_unique<juce::MemoryInputStream> (replacement, false);

    if (stream == nullptr)
        return nullptr;

    // Passing true makes the ZipFile own the stream, so it is released from the local pointer.
    return std::make_unique<juce::ZipFile> (stream.release(), true);
}

std::unique_ptr<juce::InputStream> openArchiveImage (juce::ZipFile& archive, FirmwareImageType type)
{
    const auto& parts = namePartsOf (type);

    // Entries are searched in archive order and the first match wins.
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto& name = archive.getEntry (i)->filename;

        // Every part must occur somewhere in the name, in any order, and juce::String::contains
        // matches case-sensitively.
        if (std::all_of (parts.begin(), parts.end(), [&] (const juce::String& part) { return name.contains (part); }))
            return std::unique_ptr<juce::InputStream> (archive.createStreamForEntry (i));
    }

    return nullptr;
}
