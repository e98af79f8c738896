#pragma once

#include "platform/ThemeProbe.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <optional>

struct DBusMessage;

/**
    Asks the desktop portal for its colour scheme (org.freedesktop.appearance color-scheme) over
    the session bus, every 500 ms on a thread of its own, and hands each new answer to the message
    thread as a plain value, telling the change listeners there, so asking never blocks the
    interface. The scheme 1 is dark; 0 (no preference), 2 (light), anything else and no answer at
    all are light.
*/
class PortalThemeProbe : public ThemeProbe, private juce::Thread
{
public:
    /** Probes the bus at this D-Bus address; an empty address means no bus, so always light. */
    explicit PortalThemeProbe (const juce::String& busAddress = getSessionBusAddress(), int intervalMs = 500);
    ~PortalThemeProbe() override;

    bool isSystemDark() const override;

    /** The user's session bus: DBUS_SESSION_BUS_ADDRESS, else the bus socket in XDG_RUNTIME_DIR
        when there is one, else "" (never a bus started on demand). */
    static juce::String getSessionBusAddress();

    /** The colour scheme in a reply to the portal's Read call: a uint32 wrapped in one variant or
        in a variant inside a variant (portals answer either way); nothing for an error or any
        other shape. */
    static std::optional<std::uint32_t> parseColorScheme (DBusMessage* reply);

private:
    void run() override;
    std::optional<std::uint32_t> readColorScheme();
    void handOver (bool dark);

    struct Connection;

    const juce::String address;
    const int intervalMs;
    std::unique_ptr<Connection> connection;     // used by the probing thread only
    bool systemDark = false;                    // message thread only
    juce::WeakReference<PortalThemeProbe> self; // made on the message thread, copied by the probing thread

    JUCE_DECLARE_WEAK_REFERENCEABLE (PortalThemeProbe)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PortalThemeProbe)
};
