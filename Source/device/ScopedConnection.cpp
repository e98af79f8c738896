/*
 * Ties one Signal callback to this object's lifetime. Every path that drops it (reset,
 * destruction, move-assignment) goes through reset, which disconnects only while the Signal's weak
 * lifetime token can still be locked.
 */
#include "device/ScopedConnection.h"

#include <utility>

ScopedConnection::ScopedConnection (std::weak_ptr<SignalConnections> owner, int connectionId)
    : signal (std::move (owner)), id (connectionId)
{
}

// The moved-from connection keeps id -1 and an empty pointer, so its destructor disconnects
// nothing.
ScopedConnection::ScopedConnection (ScopedConnection&& other) noexcept
    : signal (std::move (other.signal)), id (std::exchange (other.id, -1))
{
}

ScopedConnection& ScopedConnection::operator= (ScopedConnection&& other) noexcept
{
    if (this != &other)
    {
        reset();
        signal = std::move (other.signal); // leaves other's empty
        id = std::exchange (other.id, -1);
    }

    return *this;
}

ScopedConnection::~ScopedConnection()
{
    reset();
}

void ScopedConnection::reset()
{
    if (auto owner = signal.lock())
        owner->disconnect (id);

    signal.reset();
    id = -1;
}

bool ScopedConnection::isConnected() const
{
    auto owner = signal.lock();
    return owner != nullptr && owner->isConnected (id);
}
