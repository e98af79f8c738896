#pragma once

#include <juce_core/juce_core.h>

/**
    One opened HID interface. Reports travel whole: byte 0 is the report id (0 on a device without
    numbered reports), the rest is the report's data. Destroying the connection closes it.
    Not thread-safe: the transport serialises every transfer.
*/
class HidConnection
{
public:
    virtual ~HidConnection() = default;

    /** Bytes of the largest input report plus the report-id byte; 0 when the interface has none. */
    virtual int getInputReportLength() const = 0;

    /** Bytes of the largest output report plus the report-id byte; 0 when the interface has none. */
    virtual int getOutputReportLength() const = 0;

    /**
        Sends one whole output report of `size` bytes; false when it did not all go out, also
        when the unit took nothing within the write time limit (the connection stays usable).
    */
    virtual bool writeReport (const juce::uint8* report, int size) = 0;

    /**
        Waits at most timeoutMilliseconds for one input report and stores it in
        getInputReportLength() bytes, zero-filling what a short report did not cover.
        False on time-out or failure.
    */
    virtual bool readReport (juce::uint8* report, int timeoutMilliseconds) = 0;
};
