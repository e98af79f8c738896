#pragma once

/**
    What a ScopedConnection needs of the Signal it was made by, whatever that Signal's value
    type: to remove its callback, and to ask whether the callback is still there.
*/
class SignalConnections
{
public:
    /** Removes the callback stored under exactly this id; unknown ids do nothing. */
    virtual void disconnect (int id) = 0;

    /** Whether a callback is stored under this id. */
    virtual bool isConnected (int id) const = 0;

protected:
    // Nothing is ever deleted through this interface.
    ~SignalConnections() = default;
};
