/*
 * Reads the desktop portal's colour scheme on a worker thread and hands changes to the message
 * thread. run() calls readColorScheme every intervalMs. readColorScheme opens a private bus
 * connection on demand, reopens it after a disconnect, and sends a blocking Read call whose reply
 * parseColorScheme unwraps. Only a reading that differs from the last one handed over is posted.
 * The message thread then updates systemDark and tells the listeners only on a real change.
 */
#include "platform/PortalThemeProbe.h"

#include <dbus/dbus.h>

namespace
{
constexpr int replyTimeoutMs = 400;
constexpr std::uint32_t darkScheme = 1;
} // namespace

struct PortalThemeProbe::Connection
{
    explicit Connection (const juce::String& address)
    {
        DBusError error;
        dbus_error_init (&error);
        // This private connection belongs to the probe alone, so it must be closed before its last
        // unref, as close() does.
        bus = dbus_connection_open_private (address.toRawUTF8(), &error);

        if (bus != nullptr)
        {
            // A bus that goes away must not end the program.
            dbus_connection_set_exit_on_disconnect (bus, false);

            // Registering sends the bus's Hello; if that fails, the connection is dropped and
            // isOpen reports false.
            if (!dbus_bus_register (bus, &error))
                close();
        }

        dbus_error_free (&error);
    }

    ~Connection() { close(); }

    void close()
    {
        if (bus == nullptr)
            return;

        dbus_connection_close (bus);
        dbus_connection_unref (bus);
        bus = nullptr;
    }

    // Because this also checks the connected state, a bus that dropped is replaced by a new
    // Connection at the next read.
    bool isOpen() const { return bus != nullptr && dbus_connection_get_is_connected (bus); }

    DBusConnection* bus = nullptr;
};

PortalThemeProbe::PortalThemeProbe (const juce::String& busAddress, int interval)
    : juce::Thread ("Zelk Corvane Theme Probe"), address (busAddress), intervalMs (interval)
{
    // Makes libdbus thread-aware before the probing thread first uses it.
    dbus_threads_init_default();
    self = this;
    startThread();
}

PortalThemeProbe::~PortalThemeProbe()
{
    signalThreadShouldExit();
    notify();
    // notify() cuts short the wait between reads; the stop limit of ten reply time-outs leaves
    // room for a Read call that is still blocked.
    stopThread (replyTimeoutMs * 10);
}

bool PortalThemeProbe::isSystemDark() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return systemDark;
}

juce::String PortalThemeProbe::getSessionBusAddress()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("DBUS_SESSION_BUS_ADDRESS", {});
    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;

    const auto runtimeFolder = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (runtimeFolder.isNotEmpty() && juce::File (runtimeFolder).getChildFile ("bus").exists())
        return "unix:path=" + juce::File (runtimeFolder).getChildFile ("bus").getFullPathName();

    return {};
}

std::optional<std::uint32_t> PortalThemeProbe::parseColorScheme (DBusMessage* reply)
{
    if (reply == nullptr || dbus_message_get_type (reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
        return {};

    DBusMessageIter outer;
    if (!dbus_message_iter_init (reply, &outer))
        return {};

    // The value: a variant, or a variant inside a variant.
    DBusMessageIter inner;
    // Example: a reply holding v(v(u 1)) recurses twice and yields 1; a third variant level stays
    // a variant and gives nothing.
    for (int depth = 0; depth < 2 && dbus_message_iter_get_arg_type (&outer) == DBUS_TYPE_VARIANT; ++depth)
    {
        dbus_message_iter_recurse (&outer, &inner);
        outer = inner;
    }

    if (dbus_message_iter_get_arg_type (&outer) != DBUS_TYPE_UINT32)
        return {};

    dbus_uint32_t value = 0;
    dbus_message_iter_get_basic (&outer, &value);
    return value;
}

void PortalThemeProbe::run()
{
    // Empty at the start, so the first reading is handed over even when it is light.
    std::optional<bool> lastHandedOver;

    while (!threadShouldExit())
    {
        // No answer compares unequal to 1, so it counts as light.
        const auto dark = readColorScheme() == darkScheme;

        if (lastHandedOver != dark)
        {
            handOver (dark);
            lastHandedOver = dark;
        }

        wait (intervalMs);
    }

    connection.reset();
}

std::optional<std::uint32_t> PortalThemeProbe::readColorScheme()
{
    if (address.isEmpty())
        return {};

    if (connection == nullptr || !connection->isOpen())
        connection = std::make_unique<Connection> (address);

    if (!connection->isOpen())
        return {};

    auto* call = dbus_message_new_method_call (
        "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read");
    if (call == nullptr)
        return {};

    const char* nameSpace = "org.freedesktop.appearance";
    const char* key = "color-scheme";
    dbus_message_append_args (call, DBUS_TYPE_STRING, &nameSpace, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);

    DBusError error;
    dbus_error_init (&error);
    // Waits at most replyTimeoutMs; on a time-out or an error the reply is null and
    // parseColorScheme gives nothing.
    auto* reply = dbus_connection_send_with_reply_and_block (connection->bus, call, replyTimeoutMs, &error);
    dbus_message_unref (call);
    dbus_error_free (&error);

    const auto scheme = parseColorScheme (reply);

    if (reply != nullptr)
        dbus_message_unref (reply);

    return scheme;
}

void PortalThemeProbe::handOver (bool dark)
{
    juce::MessageManager::callAsync (
        [probe = self, dark]
        {
            // The weak reference is null once the probe is gone, so a message still queued at that
            // point does nothing.
            if (probe != nullptr && probe->systemDark != dark)
            {
                probe->systemDark = dark;
                probe->sendSynchronousChangeMessage();
            }
        });
}
