#pragma once

#include "platform/HidConnection.h"
#include "platform/HidReportDescriptor.h"
#include "platform/MillisecondClock.h"

/**
    A hidraw node opened read-write. The kernel hands over one report per read, without the id
    byte when the device does not number its reports; this class puts a 0 id in front then, so
    that byte 0 is always the report id. Reads wait in poll() for at most the given time.

    A write waits at most writeTimeoutMs (on the given clock) until the node takes the report,
    then gives up and leaves the connection as it was, so that one wedged unit cannot hold the
    transport's lock, and with it every other unit, for longer. The descriptor is switched to
    non-blocking, so a write that poll() let through never waits in the kernel for room. (A
    hidraw node always polls writable and ignores O_NONBLOCK on writes: there the kernel's own
    USB time-out still bounds a write that the unit does not take.)
*/
class LinuxHidConnection : public HidConnection
{
public:
    static constexpr int writeTimeoutMs = 2000;

    /** Takes ownership of an open descriptor: a hidraw node, or in tests a packet socket. */
    LinuxHidConnection (int fileDescriptor,
                        const HidReportDescriptor::Summary& layout,
                        MillisecondClock& clock = MillisecondClock::system());
    ~LinuxHidConnection() override;

    int getInputReportLength() const override { return layout.inputReportLength; }
    int getOutputReportLength() const override { return layout.outputReportLength; }
    bool writeReport (const juce::uint8* report, int size) override;
    bool readReport (juce::uint8* report, int timeoutMilliseconds) override;

private:
    bool waitUntilReadable (int timeoutMilliseconds) const;

    int fd;
    HidReportDescriptor::Summary layout;
    MillisecondClock& clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxHidConnection)
};
