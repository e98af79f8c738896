#include "platform/LinuxHidConnection.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

LinuxHidConnection::LinuxHidConnection (int fileDescriptor, const HidReportDescriptor::Summary& reportLayout)
    : fd (fileDescriptor), layout (reportLayout)
{
}

LinuxHidConnection::~LinuxHidConnection()
{
    ::close (fd);
}

bool LinuxHidConnection::writeReport (const juce::uint8* report, int size)
{
    if (size <= 0)
        return false;

    ssize_t written;

    do
        written = ::write (fd, report, (size_t) size);
    while (written < 0 && errno == EINTR);

    return written == size;
}

bool LinuxHidConnection::readReport (juce::uint8* report, int timeoutMilliseconds)
{
    const int length = layout.inputReportLength;

    if (length <= 0 || !waitUntilReadable (timeoutMilliseconds))
        return false;

    // Without numbered reports the kernel leaves the id out: the data goes after a 0 id byte.
    const int offset = layout.usesNumberedReports ? 0 : 1;
    ssize_t got;

    do
        got = ::read (fd, report + offset, (size_t) (length - offset));
    while (got < 0 && errno == EINTR);

    if (got <= 0)
        return false;

    if (offset == 1)
        report[0] = 0;

    std::fill (report + offset + got, report + length, (juce::uint8) 0);
    return true;
}

bool LinuxHidConnection::waitUntilReadable (int timeoutMilliseconds) const
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMilliseconds);

    for (;;)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll (&entry, 1, (int) std::max<long long> (0, left));

        if (ready > 0)
            return (entry.revents & POLLIN) != 0; // a hang-up or error alone: the unit is gone

        if (ready == 0 || errno != EINTR)
            return false;
    }
}
