#pragma once

#include "platform/HidConnection.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/**
    What the HID transport needs of the system: the present HID interfaces with their identity,
    and a way to open one. The transport decides which interfaces it wants; the platform only lists
    and opens.
*/
class HidBackend
{
public:
    /** One present HID interface. */
    struct InterfaceInfo
    {
        juce::uint16 vendorId = 0;
        juce::uint16 productId = 0;
        /** Opaque to the transport; given back to open(). */
        juce::String path;
        /** The usage page of the top-level collection; 0xFFFF when unreadable. */
        juce::uint16 usagePage = 0xFFFF;
        /** "" when the unit has none or it cannot be read. */
        juce::String serialNumber;
        /** The USB device's release number (bcdDevice), when there is one. */
        std::optional<juce::uint16> releaseNumber;
        /** Names interface 0 of the composite USB device; "" when not found. */
        juce::String interfaceZeroId;
    };

    /** Chooses interfaces by vendor and product id before anything else about them is read. */
    using ProductFilter = std::function<bool (juce::uint16 vendorId, juce::uint16 productId)>;

    virtual ~HidBackend() = default;

    /** The present interfaces that pass the filter, in a stable order. */
    virtual std::vector<InterfaceInfo> enumerate (const ProductFilter& wanted) = 0;

    /** Opens a listed interface for reading and writing; null when that is not possible. */
    virtual std::unique_ptr<HidConnection> open (const juce::String& path) = 0;
};
