#pragma once

#include <juce_core/juce_core.h>

/** A D-Bus session bus of the test's own (a dbus-daemon child process), so that tests that speak
    D-Bus never reach the desktop's bus. Nothing is on it until a test puts it there. */
class PrivateSessionBus
{
public:
    /** Starts the daemon and waits for its address; empty when the daemon could not start. */
    PrivateSessionBus();
    ~PrivateSessionBus();

    const juce::String& getAddress() const { return address; }

private:
    juce::ChildProcess daemon;
    juce::String address;

    JUCE_DECLARE_NON_COPYABLE (PrivateSessionBus)
};
