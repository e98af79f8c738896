#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

/**
    Reads a HID report descriptor for what the transport needs: the usage page of the first
    top-level collection and the byte lengths of the largest input and output reports. The
    descriptor comes from the device, so every item is bounds-checked; a malformed one gives
    nothing rather than a guess.
*/
class HidReportDescriptor
{
public:
    struct Summary
    {
        /** Usage page of the first top-level collection; 0xFFFF when there is none. */
        juce::uint16 usagePage = 0xFFFF;
        /** Largest input report in bytes plus the report-id byte; 0 when there are no input reports. */
        int inputReportLength = 0;
        /** Largest output report in bytes plus the report-id byte; 0 when there are no output reports. */
        int outputReportLength = 0;
        /** Whether reports carry a report id byte of their own on the wire. */
        bool usesNumberedReports = false;
    };

    /** The largest report the kernel accepts; a descriptor that declares more is malformed. */
    static constexpr int maxReportBytes = 16384;

    /** The summary of a well-formed descriptor; empty for a malformed one. */
    static std::optional<Summary> parse (const juce::uint8* data, std::size_t size);
};
