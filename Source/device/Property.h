#pragma once

#include "device/Signal.h"

/**
    A value that announces its changes: `changing` before the new value is stored, `changed`
    after. Setting an equal value does nothing. A Property can follow another one (bindTo);
    two Properties bound to each other form a two-way link that carries each change once.

    Each `changed` callback is given the value stored at the moment it is called, so a listener
    that sets the Property again never makes later listeners (or bound followers) see a stale
    value. A listener may destroy the Property (with its owner) while it notifies: nothing of it
    is touched afterwards. A follower may outlive the Property it follows.
*/
template <typename T>
class Property
{
public:
    Property() : value() {}
    explicit Property (T initialValue) : value (std::move (initialValue)) {}
    Property (const Property&) = delete;
    Property& operator= (const Property&) = delete;

    ~Property() { unbind(); }

    const T& get() const { return value; }

    /** Stores a different value and notifies; an equal value is ignored. */
    void set (T newValue)
    {
        if (newValue == value)
            return;

        if (!changing.emit (newValue))
            return; // a listener destroyed this Property

        value = std::move (newValue);
        changed.emitCurrent (value);
    }

    /** Stores the value and notifies even when it did not change. */
    void forceSet (T newValue)
    {
        value = std::move (newValue);

        if (changing.emitCurrent (value))
            changed.emitCurrent (value);
    }

    /** Follows the source from now on, taking its current value at once. */
    void bindTo (Property& source)
    {
        binding = source.changed.connectScoped ([this] (T newValue) { set (std::move (newValue)); });
        set (source.get());
    }

    /** Stops following the source; this Property's own listeners stay. */
    void unbind() { binding.reset(); }

    /** Whether this Property follows a source that still exists. */
    bool isBound() const { return binding.isConnected(); }

    Signal<T> changed;
    Signal<T> changing;

private:
    ScopedConnection binding; // in the source's `changed`
    T value;
};
