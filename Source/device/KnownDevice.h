#pragma once

#include "device/FirmwareVersion.h"

#include <juce_core/juce_core.h>

#include <list>

/** The maker's USB vendor id: one build setting (ZC_VENDOR_ID), used by every lookup. */
constexpr juce::uint16 makerVendorId = ZC_VENDOR_ID;

/** Product ids of the two units the program talks to: build settings, shared with the udev rule. */
constexpr juce::uint16 transmitterProductId = ZC_TRANSMITTER_PRODUCT_ID;
constexpr juce::uint16 receiverProductId = ZC_RECEIVER_PRODUCT_ID;

/** One row of the catalogue of the maker's USB products. */
struct KnownDevice
{
    juce::uint16 vendorId = 0;
    juce::uint16 productId = 0;
    /** The product id while the unit runs its boot loader; 0xFFFF when it has none. */
    juce::uint16 bootloaderProductId = 0xFFFF;
    /** Carried along with the row; nothing reads it. */
    juce::uint8 flag = 0;
    juce::String name;
};

/** Every product the program knows, in a fixed order (the rows that matter: transmitter, receiver). */
const std::list<KnownDevice>& knownDeviceCatalogue();

/** The rows every lookup uses: a copy of the catalogue until setSupportedProducts() refills it. */
const std::list<KnownDevice>& supportedDevices();

/**
    Refills the supported rows with the first catalogue row of each product id, in the given order
    (an id without a row adds nothing). Called once at start-up, before any HID scan.
*/
void setSupportedProducts (const std::list<juce::uint16>& productIds);

/** Whether a supported row has this vendor id and this product or boot-loader product id. */
bool isKnownDevice (juce::uint16 vendorId, juce::uint16 productId);

/** The name of the first supported row matching as in isKnownDevice(), else "". */
juce::String getKnownDeviceName (juce::uint16 vendorId, juce::uint16 productId);

/** The firmware version the program carries for this product; 255.255.255 when it carries none. */
FirmwareVersion getPackagedFirmwareVersion (juce::uint16 vendorId, juce::uint16 productId);
