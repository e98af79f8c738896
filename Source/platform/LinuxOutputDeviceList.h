#pragma once

#include "platform/OutputDeviceList.h"
#include "platform/RescanningAlsaDeviceType.h"

#include <atomic>

struct udev;
struct udev_monitor;

/**
    The output devices of JUCE's ALSA device type, so that every name opens by name in the
    program's device manager; the default is that type's default device.

    A worker thread watches the kernel's sound-card events through libudev. A card coming or going
    sends a burst of events; once they have been quiet for a moment the list is marked stale and
    the change callback runs (on the worker). The next read on the message thread asks ALSA again;
    nothing is read while no card changes.
*/
class LinuxOutputDeviceList : public OutputDeviceList, private juce::Thread
{
public:
    /** Starts watching at once. */
    LinuxOutputDeviceList();
    ~LinuxOutputDeviceList() override;

    juce::String getDefaultOutputDeviceName() override;
    juce::StringArray getOutputDeviceNames() override;

    /**
        False when udev could not be watched (no netlink socket, as in some sandboxes): then
        nothing announces new cards, and every read asks ALSA again instead.
    */
    bool isWatchingSoundCards() const;

private:
    /** How long a burst of card events must be quiet before one change is announced. */
    static constexpr int quietMilliseconds = 250;

    void run() override;
    bool openMonitor();
    void closeMonitor();
    void drainMonitor();
    void rescanIfStale();

    RescanningAlsaDeviceType alsa;
    std::atomic<bool> stale{true};

    udev* udevContext = nullptr;
    udev_monitor* monitor = nullptr;
    int wakeFd = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxOutputDeviceList)
};
