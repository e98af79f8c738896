#include "device/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
/** Two Signals whose callbacks share ids (ids are per Signal), each with an unscoped listener first. */
struct TwoSignals
{
    TwoSignals()
    {
        first.connect ([this] (int v) { heard.push_back (100 + v); });
        second.connect ([this] (int v) { heard.push_back (200 + v); });
    }

    ScopedConnection listenToFirst()
    {
        return first.connectScoped ([this] (int v) { heard.push_back (v); });
    }

    void emitBoth (int v)
    {
        first.emit (v);
        second.emit (v);
    }

    Signal<int> first, second;
    std::vector<int> heard;
};
} // namespace

TEST (ScopedConnection, ResetAndDestructionRemoveExactlyItsCallbackFromItsSignal)
{
    TwoSignals s;
    auto connection = s.listenToFirst();
    s.second.connect ([&] (int v) { s.heard.push_back (300 + v); }); // the same id, on the other Signal
    EXPECT_TRUE (connection.isConnected());

    s.emitBoth (1);
    EXPECT_EQ (s.heard, std::vector<int> ({101, 1, 201, 301}));

    connection.reset();
    EXPECT_FALSE (connection.isConnected());
    s.heard.clear();
    s.emitBoth (2);
    EXPECT_EQ (s.heard, std::vector<int> ({102, 202, 302}));

    {
        auto scoped = s.listenToFirst();
    }
    s.heard.clear();
    s.emitBoth (3);
    EXPECT_EQ (s.heard, std::vector<int> ({103, 203, 303}));
    EXPECT_EQ (s.first.getNumCallbacks(), 1);
}

TEST (ScopedConnection, OutlivesItsSignalSafely)
{
    auto signal = std::make_unique<Signal<int>>();
    auto connection = signal->connectScoped ([] (int) {});
    ScopedConnection moved;
    EXPECT_TRUE (connection.isConnected());

    signal.reset();
    EXPECT_FALSE (connection.isConnected());
    moved = std::move (connection);
    moved.reset();
    // Both are destroyed here, long after their Signal: nothing may reach the freed Signal.
}

TEST (ScopedConnection, MovingHandsTheConnectionOver)
{
    TwoSignals s;
    auto original = s.listenToFirst();

    ScopedConnection moved (std::move (original));
    EXPECT_FALSE (original.isConnected());
    EXPECT_TRUE (moved.isConnected());
    original.reset(); // holds nothing: must not disconnect the moved callback
    s.emitBoth (1);
    EXPECT_EQ (s.heard, std::vector<int> ({101, 1, 201}));

    // Assigning over a live connection lets go of the old callback and keeps the new one.
    auto other = s.second.connectScoped ([&] (int v) { s.heard.push_back (400 + v); });
    moved = std::move (other);
    EXPECT_FALSE (other.isConnected());
    s.heard.clear();
    s.emitBoth (2);
    EXPECT_EQ (s.heard, std::vector<int> ({102, 202, 402}));

    auto& alias = moved;
    moved = std::move (alias);
    EXPECT_TRUE (moved.isConnected()) << "a move onto itself keeps the connection";

    std::vector<ScopedConnection> many;
    for (int i = 0; i < 20; ++i)
        many.push_back (s.listenToFirst()); // reallocation moves them all
    EXPECT_EQ (s.first.getNumCallbacks(), 21);
    many.clear();
    EXPECT_EQ (s.first.getNumCallbacks(), 1);
}

// A listener object that an earlier callback deletes takes its connection with it.
TEST (ScopedConnection, AListenerDeletedDuringTheEmissionIsNotCalled)
{
    struct Listener
    {
        explicit Listener (Signal<int>& signal) : connection (signal.connectMethodScoped (this, &Listener::handle)) {}
        void handle (int v) { heard.push_back (v); }

        std::vector<int> heard;
        ScopedConnection connection;
    };

    Signal<int> signal;
    std::unique_ptr<Listener> closing;
    signal.connect ([&] (int) { closing.reset(); });
    closing = std::make_unique<Listener> (signal);
    Listener staying (signal);

    signal.emit (5);
    EXPECT_EQ (closing, nullptr);
    EXPECT_EQ (staying.heard, std::vector<int> ({5}));
    EXPECT_EQ (signal.getNumCallbacks(), 2);
}
