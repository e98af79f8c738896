#include "platform/TerminationSignalWatcher.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
std::atomic<int> writeEnd{-1};

// Only async-signal-safe work here: one byte into the pipe that the message loop watches. The
// interrupted code may be just about to read errno, which a failed write (a full pipe) would change.
extern "C" void onTerminationSignal (int signalNumber)
{
    const auto savedErrno = errno;
    const auto fd = writeEnd.load();

    if (fd >= 0)
    {
        const auto byte = (char) signalNumber;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}

const int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};
} // namespace

TerminationSignalWatcher::TerminationSignalWatcher (std::function<void()> onTerminate)
    : callback (std::move (onTerminate))
{
    if (::pipe2 (pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    writeEnd = pipeFds[1];
    juce::LinuxEventLoop::registerFdCallback (pipeFds[0], [this] (int) { drain(); });

    struct sigaction action
    {
    };
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (auto signalNumber : watchedSignals)
        ::sigaction (signalNumber, &action, nullptr);
}

TerminationSignalWatcher::~TerminationSignalWatcher()
{
    if (pipeFds[0] < 0)
        return;

    for (auto signalNumber : watchedSignals)
        ::signal (signalNumber, SIG_DFL);

    writeEnd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeFds[0]);
    ::close (pipeFds[0]);
    ::close (pipeFds[1]);
}

void TerminationSignalWatcher::drain()
{
    char buffer[16];
    bool signalled = false;

    while (::read (pipeFds[0], buffer, sizeof (buffer)) > 0)
        signalled = true;

    if (signalled && callback)
        callback();
}
