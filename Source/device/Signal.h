#pragma once

#include "device/ScopedConnection.h"
#include "device/SignalConnections.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

/**
    An ordered list of callbacks that are all called with a value.

    Connection ids start at 1 and only grow. Emission calls the callbacks in connection order on
    the caller's thread. Callbacks may connect or disconnect callbacks of the same Signal (also
    the one running) while it emits: the walk goes by id and calls a copy of each function, so a
    callback removed before its turn is never called and an object deleted from inside a
    callback is never reached again. A callback may even destroy the Signal itself (with its
    owner): the emission notices, calls nothing more and touches nothing of it.

    A listener that goes away before the Signal keeps a ScopedConnection (connectScoped), which
    disconnects from this very Signal when it is destroyed, and does nothing when the Signal went
    first.

    No lock: use one Signal from one thread (the message thread in this program).
*/
template <typename T>
class Signal final : public SignalConnections
{
public:
    using Callback = std::function<void (T)>;

    Signal() = default;
    Signal (const Signal&) = delete;
    Signal& operator= (const Signal&) = delete;

    /** Stores the callback and returns its id. */
    int connect (Callback callback)
    {
        slots.emplace (++nextId, std::move (callback));
        return nextId;
    }

    /** Connects a member function of an object that outlives the connection. */
    template <typename Object, typename Method>
    int connectMethod (Object* object, Method method)
    {
        return connect ([object, method] (T value) { (object->*method) (std::move (value)); });
    }

    /** Stores the callback for as long as the returned connection lives. */
    [[nodiscard]] ScopedConnection connectScoped (Callback callback)
    {
        return ScopedConnection (lifetime, connect (std::move (callback)));
    }

    /** Connects a member function for as long as the returned connection lives (keep it in the object). */
    template <typename Object, typename Method>
    [[nodiscard]] ScopedConnection connectMethodScoped (Object* object, Method method)
    {
        return ScopedConnection (lifetime, connectMethod (object, method));
    }

    /** Removes the callback stored under exactly this id; unknown ids and -1 do nothing. */
    void disconnect (int id) override { slots.erase (id); }

    /** Whether a callback is stored under this id. */
    bool isConnected (int id) const override { return slots.count (id) != 0; }

    /** Removes every callback; ids handed out later still grow. */
    void disconnectAll() { slots.clear(); }

    /**
        Calls every callback with its own copy of the value. Returns false when a callback
        destroyed this Signal: the caller must then not touch its owner either.
    */
    bool emit (T value) { return emitCurrent (value); }

    /** Calls every callback with a copy of what `liveValue` holds at the moment of that call; returns as emit(). */
    bool emitCurrent (const T& liveValue)
    {
        const std::weak_ptr<SignalConnections> signalExists = lifetime;
        int lastCalled = 0;

        for (;;)
        {
            auto next = slots.upper_bound (lastCalled);

            if (next == slots.end())
                return true;

            lastCalled = next->first;
            auto callback = next->second;
            callback (liveValue);

            if (signalExists.expired())
                return false;
        }
    }

    int getNumCallbacks() const { return (int) slots.size(); }

private:
    std::map<int, Callback> slots;
    int nextId = 0;

    // Owns nothing: it only tells scoped connections and running emissions whether this Signal
    // still exists. Declared last, so it expires before the callbacks are destroyed.
    std::shared_ptr<SignalConnections> lifetime{this, [] (SignalConnections*) {}};
};
