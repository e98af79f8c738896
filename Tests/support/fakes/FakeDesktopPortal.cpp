/*
 * Runs a small portal settings service on a private D-Bus connection in its own thread. The
 * constructor starts the thread and waits up to five seconds for it to take the well-known name or
 * give up. run then answers each Settings Read with the current scheme, wrapped by appendScheme,
 * and counts the reads until the thread is asked to exit or the connection fails.
 */
#include "support/fakes/FakeDesktopPortal.h"

#include <dbus/dbus.h>

FakeDesktopPortal::FakeDesktopPortal (const juce::String& busAddress, std::uint32_t scheme, Shape replyShape)
    : juce::Thread ("Fake desktop portal"), address (busAddress), shape (replyShape), currentScheme (scheme)
{
    dbus_threads_init_default();
    startThread();
    ready.wait (5000);
}

FakeDesktopPortal::~FakeDesktopPortal()
{
    stopThread (5000);
}

void FakeDesktopPortal::appendScheme (DBusMessage* reply, std::uint32_t scheme, Shape replyShape)
{
    DBusMessageIter arguments;
    dbus_message_iter_init_append (reply, &arguments);

    const int variants = replyShape == Shape::twoVariants ? 2 : replyShape == Shape::threeVariants ? 3 : 1;
    const char* valueSignature = replyShape == Shape::wrongType ? "s" : "u";

    // levels[0] is the argument iterator and each variant opened adds one level, so four entries
    // cover up to three variants: twoVariants opens a variant of signature "v", then one of "u",
    // and the value goes into levels[2].
    DBusMessageIter levels[4];
    levels[0] = arguments;
    for (int i = 0; i < variants; ++i)
        dbus_message_iter_open_container (
            &levels[i], DBUS_TYPE_VARIANT, i + 1 < variants ? "v" : valueSignature, &levels[i + 1]);

    if (replyShape == Shape::wrongType)
    {
        const char* text = "dark";
        dbus_message_iter_append_basic (&levels[variants], DBUS_TYPE_STRING, &text);
    }
    else
    {
        const dbus_uint32_t value = scheme;
        dbus_message_iter_append_basic (&levels[variants], DBUS_TYPE_UINT32, &value);
    }

    // Nested containers are closed innermost first, as libdbus requires.
    for (int i = variants; i > 0; --i)
        dbus_message_iter_close_container (&levels[i - 1], &levels[i]);
}

void FakeDesktopPortal::run()
{
    DBusError error;
    dbus_error_init (&error);
    auto* bus = dbus_connection_open_private (address.toRawUTF8(), &error);

    if (bus != nullptr && dbus_bus_register (bus, &error) &&
        dbus_bus_request_name (bus, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) ==
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
        serving = true;

    dbus_error_free (&error);
    // This is signalled even when setup failed, so the constructor does not wait out its timeout;
    // isServing tells which case it was.
    ready.signal();

    // read_write blocks for at most 20 ms, so a stop request is noticed within about that time.
    while (serving && !threadShouldExit() && dbus_connection_read_write (bus, 20))
    {
        while (auto* message = dbus_connection_pop_message (bus))
        {
            if (dbus_message_is_method_call (message, "org.freedesktop.portal.Settings", "Read"))
            {
                ++reads;
                auto* reply = dbus_message_new_method_return (message);
                appendScheme (reply, currentScheme, shape);
                dbus_connection_send (bus, reply, nullptr);
                dbus_message_unref (reply);
            }

            dbus_message_unref (message);
        }
    }

    if (bus != nullptr)
    {
        dbus_connection_close (bus);
        dbus_connection_unref (bus);
    }
}
