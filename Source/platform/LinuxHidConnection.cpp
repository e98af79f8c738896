#include "platform/LinuxHidConnection.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace
{
/** How often a write that the node does not take yet looks again. */
constexpr int writeRetryMs = 1;
} // namespace

LinuxHidConnection::LinuxHidConnection (int fileDescriptor,
                                        const HidReportDescriptor::Summary& reportLayout,
                                        MillisecondClock& millisecondClock)
    : fd (fileDescriptor), layout (reportLayout), clock (millisecondClock)
{
    // Reads wait in poll() first and writes in the loop below, so nothing needs a blocking call.
    const int flags = ::fcntl (fd, F_GETFL);

    if (flags >= 0)
        ::fcntl (fd, F_SETFL, flags | O_NONBLOCK);
}

LinuxHidConnection::~LinuxHidConnection()
{
    ::close (fd);
}

bool LinuxHidConnection::writeReport (const juce::uint8* report, int size)
{
    if (size <= 0)
        return false;

    const auto start = clock.getMilliseconds();

    for (;;)
    {
        pollfd entry{fd, POLLOUT, 0};
        const int ready = ::poll (&entry, 1, 0);

        if (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return false; // the unit is gone

        if (ready > 0)
        {
            const auto written = ::write (fd, report, (size_t) size);

            if (written >= 0)
                return written == size;

            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
        }
        else if (ready < 0 && errno != EINTR)
        {
            return false;
        }

        // No room yet: look again until the limit, leaving the descriptor as it was.
        if (clock.getMilliseconds() - start >= (std::uint32_t) writeTimeoutMs)
            return false;

        clock.sleep (writeRetryMs);
    }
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
