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

/** The images of a firmware archive, each found by parts of its entry's name. */
enum class FirmwareImageType : int
{
    RadioReceiver = 0,
    RadioTransmitter = 1,
    OtaReceiver = 2,
    OtaTransmitter = 3,
    NvsReceiver = 4,
    MainReceiver = 5,
    NvsTransmitter = 6,
    MainTransmitter = 7
};

/**
    The firmware archive to update from: the given bytes (which must outlive the archive), or the
    embedded archive when they are empty; null when it cannot be opened.
*/
std::unique_ptr<juce::ZipFile> openFirmwareArchive (const juce::MemoryBlock& replacement);

/** A stream over the first archive entry whose name has every part of the type's name; null when none. */
std::unique_ptr<juce::InputStream> openArchiveImage (juce::ZipFile& archive, FirmwareImageType type);
