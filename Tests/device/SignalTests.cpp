/*
 * Tests Signal: connect returns ids that count up from 1 and are never handed out again, even
 * after disconnectAll. emit calls the callbacks in connection order and gives each its own copy of
 * the argument. Callbacks may change the table while it emits: they may disconnect themselves or
 * others, connect new callbacks, or destroy the Signal. A callback disconnected during an emission
 * is not called afterwards, and emit returns false once the Signal is gone.
 */
#include "device/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST (Signal, CallsInConnectionOrderAndIdsKeepGrowing)
{
    Signal<int> signal;
    std::vector<int> calls;

    const auto a = signal.connect ([&] (int v) { calls.push_back (10 + v); });
    const auto b = signal.connect ([&] (int v) { calls.push_back (20 + v); });
    const auto c = signal.connect ([&] (int v) { calls.push_back (30 + v); });
    // The ids here are 1, 2 and 3. After b goes the next id is 4, and after disconnectAll it is 5,
    // so an old id never names a later callback.
    EXPECT_EQ (std::vector<int> ({a, b, c}), std::vector<int> ({1, 2, 3}));

    signal.disconnect (b);
    signal.emit (1);
    EXPECT_EQ (calls, std::vector<int> ({11, 31}));
    EXPECT_EQ (signal.connect ([] (int) {}), 4);

    signal.disconnectAll();
    EXPECT_EQ (signal.connect ([] (int) {}), 5);
}

TEST (Signal, DisconnectOfUnknownIdsChangesNothing)
{
    // -1 and 0 are never issued, and 2 and 99 are not issued yet while only one callback exists;
    // disconnecting any of them leaves that callback connected.
    for (int id : {-1, 0, 2, 99})
    {
        Signal<int> signal;
        int calls = 0;
        signal.connect ([&] (int) { ++calls; });
        signal.disconnect (id);
        signal.emit (0);
        EXPECT_EQ (calls, 1) << "id " << id;
    }
}

TEST (Signal, EachCallbackGetsItsOwnCopy)
{
    Signal<std::vector<int>> signal;
    std::vector<int> second;
    // This callback changes only its own copy, so the second one still receives {1, 2}.
    signal.connect ([] (std::vector<int> v) { v.push_back (99); });
    signal.connect ([&] (std::vector<int> v) { second = v; });
    signal.emit ({1, 2});
    EXPECT_EQ (second, std::vector<int> ({1, 2}));
}

// Objects are deleted from inside callbacks (a unit removed from inside its removal signal):
// a callback disconnected during an emission must never be called afterwards.
TEST (Signal, CallbacksMayChangeTheTableWhileItEmits)
{
    struct Case
    {
        const char* name;
        int disconnectFromFirst; // which id the first callback disconnects
        std::vector<int> expected;
    };

    // Disconnecting itself does not stop the callbacks after it, but a later callback disconnected
    // mid-emission is skipped in that same emission.
    for (const auto& c :
         {Case{"itself", 1, {1, 2, 3}}, Case{"a later one", 2, {1, 3}}, Case{"the last one", 3, {1, 2}}})
    {
        Signal<int> signal;
        std::vector<int> calls;
        signal.connect (
            [&] (int)
            {
                calls.push_back (1);
                signal.disconnect (c.disconnectFromFirst);
            });
        signal.connect ([&] (int) { calls.push_back (2); });
        signal.connect ([&] (int) { calls.push_back (3); });
        signal.emit (0);
        EXPECT_EQ (calls, c.expected) << c.name;
    }
}

TEST (Signal, ACallbackDeletingItsOwnerIsSafe)
{
    struct Listener
    {
        std::vector<int>& log;
        void handle (int v) { log.push_back (v); }
    };

    Signal<int> signal;
    std::vector<int> log;
    auto listener = std::make_unique<Listener> (Listener{log});
    int listenerId = 0;

    signal.connect (
        [&] (int)
        {
            // Disconnecting before the reset keeps the method callback, which holds the raw
            // listener pointer, from running on the deleted object.
            signal.disconnect (listenerId);
            listener.reset();
        });
    // Connected after the deleting callback, so it would be the second one called in the emission.
    listenerId = signal.connectMethod (listener.get(), &Listener::handle);

    signal.emit (7);
    EXPECT_TRUE (log.empty());
    EXPECT_EQ (listener, nullptr);
}

TEST (Signal, CallbacksConnectedDuringEmissionRunInTheSameEmission)
{
    Signal<int> signal;
    std::vector<int> calls;
    signal.connect (
        [&] (int)
        {
            calls.push_back (1);
            // The count check adds the second callback only once; the second callback still runs
            // in the emission that added it, which gives {1, 2}.
            if (signal.getNumCallbacks() == 1)
                signal.connect ([&] (int) { calls.push_back (2); });
        });
    signal.emit (0);
    EXPECT_EQ (calls, std::vector<int> ({1, 2}));
}

// A screen closing itself from its own button's Signal deletes the Signal inside the emission.
TEST (Signal, ACallbackDestroyingTheSignalEndsTheEmission)
{
    struct Owner
    {
        Signal<int> clicked;
    };

    auto owner = std::make_unique<Owner>();
    std::vector<int> calls;
    owner->clicked.connect (
        [&] (int)
        {
            calls.push_back (1);
            owner.reset();
        });
    owner->clicked.connect ([&] (int) { calls.push_back (2); });
    owner->clicked.connect ([&] (int) { calls.push_back (3); });

    // Callbacks 2 and 3 never run, and emit's false result tells the caller that the Signal was
    // destroyed.
    EXPECT_FALSE (owner->clicked.emit (0));
    EXPECT_EQ (calls, std::vector<int> ({1}));
    EXPECT_EQ (owner, nullptr);
}
