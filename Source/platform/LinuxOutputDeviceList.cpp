/*
 * Keeps JUCE's ALSA output list current without rescanning on every read. A worker thread polls a
 * udev monitor of the sound subsystem, together with an eventfd that is written only to wake it
 * for shutdown. Once a burst of events has been quiet for quietMilliseconds, it sets the shared
 * atomic stale flag and calls the change callback. Reads on the message thread rescan ALSA only
 * when that flag was set, or on every read when the monitor could not be opened.
 */
#include "platform/LinuxOutputDeviceList.h"

#include <juce_events/juce_events.h>

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

LinuxOutputDeviceList::LinuxOutputDeviceList() : juce::Thread ("Sound card monitor")
{
    if (openMonitor())
        startThread();
}

LinuxOutputDeviceList::~LinuxOutputDeviceList()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        const std::uint64_t one = 1;
        // signalThreadShouldExit comes first, so the thread that this eventfd write wakes sees the
        // request and returns instead of waiting again.
        [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));
        waitForThreadToExit (-1);
    }

    // Runs only after the thread has stopped, so poll never sees a closed descriptor.
    closeMonitor();
}

juce::String LinuxOutputDeviceList::getDefaultOutputDeviceName()
{
    rescanIfStale();
    // When the default index is out of range, as for no device, StringArray's operator[] gives "".
    return alsa.getDeviceNames (false)[alsa.getDefaultDeviceIndex (false)];
}

juce::StringArray LinuxOutputDeviceList::getOutputDeviceNames()
{
    rescanIfStale();
    return alsa.getDeviceNames (false);
}

bool LinuxOutputDeviceList::isWatchingSoundCards() const
{
    return isThreadRunning();
}

void LinuxOutputDeviceList::rescanIfStale()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (stale.exchange (!isWatchingSoundCards()))
        alsa.scanForDevices();
}

bool LinuxOutputDeviceList::openMonitor()
{
    udevContext = udev_new();
    wakeFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    if (udevContext != nullptr)
        monitor = udev_monitor_new_from_netlink (udevContext, "udev");

    if (monitor == nullptr || wakeFd < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype (monitor, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving (monitor) < 0)
    {
        closeMonitor();
        return false;
    }

    return true;
}

void LinuxOutputDeviceList::closeMonitor()
{
    if (monitor != nullptr)
        udev_monitor_unref (monitor);

    if (udevContext != nullptr)
        udev_unref (udevContext);

    if (wakeFd >= 0)
        ::close (wakeFd);

    monitor = nullptr;
    udevContext = nullptr;
    wakeFd = -1;
}

void LinuxOutputDeviceList::drainMonitor()
{
    // The monitor's socket does not block: this reads what has arrived and returns.
    while (auto* device = udev_monitor_receive_device (monitor))
        udev_device_unref (device);
}

void LinuxOutputDeviceList::run()
{
    bool burstUnderWay = false;

    while (!threadShouldExit())
    {
        pollfd fds[] = {{udev_monitor_get_fd (monitor), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // Each drained event restarts the quiet wait: events at 0, 100 and 200 ms announce one
        // change near 450 ms.
        const auto ready = ::poll (fds, 2, burstUnderWay ? quietMilliseconds : -1);

        if (threadShouldExit() || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return; // asked to stop, or the monitor broke: the list stays as last read

        if (ready == 0 && burstUnderWay)
        {
            burstUnderWay = false;
            stale = true;
            notifyChange();
        }
        else if (ready > 0 && (fds[0].revents & POLLIN) != 0)
        {
            drainMonitor();
            burstUnderWay = true;
        }
    }
}
