#pragma once

#include "device/SignalConnections.h"

#include <memory>

/**
    One callback connected to one Signal for as long as this object lives: destroying or
    resetting it removes exactly that callback from exactly that Signal. Made by
    Signal::connectScoped and Signal::connectMethodScoped.

    A listener keeps one per connection as a member, so that it never has to find the Signal
    again to disconnect (a unit's slot may have been given to another unit by then). The
    connection holds its Signal weakly: when the Signal was destroyed first, the connection
    simply holds nothing. Move-only; a default-constructed one holds nothing.

    Like the Signal, use it on the Signal's thread only.
*/
class ScopedConnection
{
public:
    ScopedConnection() = default;

    /** Takes over callback `id` of the Signal; use the Signal's connectScoped instead. */
    ScopedConnection (std::weak_ptr<SignalConnections> signal, int id);

    ScopedConnection (ScopedConnection&& other) noexcept;

    /** Disconnects what this held, then takes over what `other` held. */
    ScopedConnection& operator= (ScopedConnection&& other) noexcept;

    ScopedConnection (const ScopedConnection&) = delete;
    ScopedConnection& operator= (const ScopedConnection&) = delete;

    /** Disconnects the callback, if its Signal still exists. */
    ~ScopedConnection();

    /** Disconnects the callback now (if its Signal still exists); afterwards this holds nothing. */
    void reset();

    /** Whether the Signal still exists and still holds the callback. */
    bool isConnected() const;

private:
    std::weak_ptr<SignalConnections> signal;
    int id = -1;
};
