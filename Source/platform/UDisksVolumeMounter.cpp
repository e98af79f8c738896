/*
 * Sends udisks2 a Mount call for a block device's object path. It uses a private system-bus
 * connection that is opened on the first request, kept for later requests, and closed and released
 * when the mounter goes. The call carries an empty options dictionary and asks for no reply. A
 * true result therefore only means the message was queued and flushed, not that anything was
 * mounted.
 */
#include "platform/UDisksVolumeMounter.h"

#include <dbus/dbus.h>

struct UDisksVolumeMounter::Connection
{
    DBusConnection* bus = nullptr;

    ~Connection()
    {
        if (bus != nullptr)
        {
            // A private connection has to be closed before its last reference is dropped.
            dbus_connection_close (bus);
            dbus_connection_unref (bus);
        }
    }
};

UDisksVolumeMounter::UDisksVolumeMounter() : connection (std::make_unique<Connection>()) {}

UDisksVolumeMounter::~UDisksVolumeMounter() = default;

juce::String UDisksVolumeMounter::objectPathFor (const juce::String& deviceNode)
{
    if (!deviceNode.startsWith ("/dev/"))
        return {};

    // Only the last path component is used, so "/dev/disk/by-id/usb-x" gives "usb-x", which the
    // check below refuses for its dash.
    const auto name = deviceNode.fromLastOccurrenceOf ("/", false, false);

    // udisks2 object paths take [A-Za-z0-9_] only; block device names are plain, anything else is refused.
    if (name.isEmpty() || !name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"))
        return {};

    return "/org/freedesktop/UDisks2/block_devices/" + name;
}

bool UDisksVolumeMounter::requestMount (const juce::String& deviceNode)
{
    const auto path = objectPathFor (deviceNode);

    if (path.isEmpty())
        return false;

    if (connection->bus == nullptr)
    {
        DBusError error;
        dbus_error_init (&error);
        // Any error detail is discarded, and a null bus just makes this request fail; the next
        // request tries to connect again.
        connection->bus = dbus_bus_get_private (DBUS_BUS_SYSTEM, &error);
        dbus_error_free (&error);

        if (connection->bus == nullptr)
            return false;

        // Without this, libdbus would end the whole process if the system bus went away.
        dbus_connection_set_exit_on_disconnect (connection->bus, false);
    }

    auto* message = dbus_message_new_method_call (
        "org.freedesktop.UDisks2", path.toRawUTF8(), "org.freedesktop.UDisks2.Filesystem", "Mount");
    if (message == nullptr)
        return false;

    // Mount (a{sv} options): no options, so udisks picks the usual place and rights.
    DBusMessageIter arguments, options;
    dbus_message_iter_init_append (message, &arguments);
    dbus_message_iter_open_container (&arguments, DBUS_TYPE_ARRAY, "{sv}", &options);
    dbus_message_iter_close_container (&arguments, &options);
    // No reply is awaited, so an error from udisks is never seen here.
    dbus_message_set_no_reply (message, true);

    const bool sent = dbus_connection_send (connection->bus, message, nullptr);
    // Writes the message out now, because nothing else in this class ever touches the connection.
    dbus_connection_flush (connection->bus);
    dbus_message_unref (message);
    return sent;
}
