#pragma once

#include "platform/HidConnection.h"
#include "platform/HidReportDescriptor.h"

/**
    A hidraw node opened read-write. The kernel hands over one report per read, without the id
    byte when the device does not number its reports; this class puts a 0 id in front then, so
    that byte 0 is always the report id. Reads wait in poll() for at most the given time.
*/
class LinuxHidConnection : public HidConnection
{
public:
    /** Takes ownership of an open descriptor: a hidraw node, or in tests a packet socket. */
    LinuxHidConnection (int fileDescriptor, const HidReportDescriptor::Summary& layout);
    ~LinuxHidConnection() override;

    int getInputReportLength() const override { return layout.inputReportLength; }
    int getOutputReportLength() const override { return layout.outputReportLength; }
    bool writeReport (const juce::uint8* report, int size) override;
    bool readReport (juce::uint8* report, int timeoutMilliseconds) override;

private:
    bool waitUntilReadable (int timeoutMilliseconds) const;

    int fd;
    HidReportDescriptor::Summary layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxHidConnection)
};
