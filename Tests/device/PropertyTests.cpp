/*
 * Tests Property<T>, a value that emits changing and changed around each store: set skips a value
 * equal to the current one, and forceSet always emits. The Recorder logs each emission together
 * with what get() returned inside the listener, so the expected logs show when the value is
 * stored. For set the value is stored between changing and changed; for forceSet it is stored
 * before both. Later tests cover bindTo in one and both directions, rebinding, sources and
 * properties destroyed during a change, and listeners that overwrite the value.
 */
#include "device/Property.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
/** Records each emission as "changing:new:seen" or "changed:new:seen", seen = get() in the listener. */
template <typename T>
struct Recorder
{
    // Both listeners capture this, so the Recorder must stay at its address and outlive every
    // emission of the Property it watches.
    explicit Recorder (Property<T>& p) : property (p)
    {
        p.changing.connect ([this] (T v) { log.push_back ("changing:" + text (v) + ":" + text (property.get())); });
        p.changed.connect ([this] (T v) { log.push_back ("changed:" + text (v) + ":" + text (property.get())); });
    }

    // Goes through juce::String so that int, double and juce::String values all print with one
    // function.
    static std::string text (const T& v) { return juce::String (v).toStdString(); }

    Property<T>& property;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;
} // namespace

TEST (Property, SetAndForceSetEmitAsDescribed)
{
    struct Case
    {
        const char* name;
        int initial;
        bool force;
        int newValue;
        Log expected;
    };

    // Worked cases from 5: set(6) logs changing while get() is still 5, then changed with 6.
    // forceSet(7) has already stored 7 when changing runs. forceSet(5) emits both signals although
    // nothing changed.
    for (const auto& c : {Case{"equal value", 5, false, 5, {}},
                          Case{"new value", 5, false, 6, {"changing:6:5", "changed:6:6"}},
                          Case{"forced equal value", 5, true, 5, {"changing:5:5", "changed:5:5"}},
                          Case{"forced new value", 5, true, 7, {"changing:7:7", "changed:7:7"}}})
    {
        Property<int> p{c.initial};
        Recorder<int> r{p};
        // The conditional expression only picks which setter runs.
        c.force ? p.forceSet (c.newValue) : p.set (c.newValue);
        EXPECT_EQ (r.log, c.expected) << c.name;
        EXPECT_EQ (p.get(), c.newValue) << c.name;
    }
}

TEST (Property, StringsCompareCaseSensitivelyAndNaNAlwaysNotifies)
{
    Property<juce::String> name{"Stage"};
    int names = 0;
    name.changed.connect ([&] (juce::String) { ++names; });
    // "Stage" equals the stored value and emits nothing, while "stage" differs by case and gives
    // the single notification.
    name.set ("Stage");
    name.set ("stage");
    EXPECT_EQ (names, 1);

    Property<double> position{0.0};
    int positions = 0;
    position.changed.connect ([&] (double) { ++positions; });
    // NaN never compares equal to itself, so each of the two sets counts as a change.
    position.set (std::numeric_limits<double>::quiet_NaN());
    position.set (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (positions, 2);
}

TEST (Property, BindingCopiesOnlyADifferentValue)
{
    struct Case
    {
        int source, follower;
        Log expected;
    };

    // Binding copies the source's value into the follower at once, in the same
    // changing-then-changed order as set, and an equal value such as 3 and 3 emits nothing.
    for (const auto& c : {Case{3, 3, {}}, Case{4, 3, {"changing:4:3", "changed:4:4"}}})
    {
        Property<int> source{c.source};
        Property<int> follower{c.follower};
        Recorder<int> r{follower};
        follower.bindTo (source);
        EXPECT_EQ (r.log, c.expected);
        EXPECT_EQ (follower.get(), c.source);
    }
}

TEST (Property, TwoWayLinkCarriesEachChangeOnce)
{
    Property<int> a{1}, b{1};
    b.bindTo (a);
    // With each bound to the other, a set must reach the other side once and stop there: each log
    // holds exactly one changing/changed pair per set.
    a.bindTo (b);
    Recorder<int> ra{a}, rb{b};

    a.set (2);
    EXPECT_EQ (ra.log, Log ({"changing:2:1", "changed:2:2"}));
    EXPECT_EQ (rb.log, Log ({"changing:2:1", "changed:2:2"}));

    ra.log.clear();
    rb.log.clear();
    b.set (3);
    EXPECT_EQ (ra.log, Log ({"changing:3:2", "changed:3:3"}));
    EXPECT_EQ (rb.log, Log ({"changing:3:2", "changed:3:3"}));

    a.unbind();
    b.unbind();
}

TEST (Property, RebindingAndDestroyingFollowersStopFollowing)
{
    Property<int> first{1}, second{2};
    int sourceListenerCalls = 0;
    first.changed.connect ([&] (int) { ++sourceListenerCalls; });

    {
        Property<int> follower;
        follower.bindTo (first);
        // Only the latest binding holds, so the set on first below leaves the follower at second's
        // value, 2.
        follower.bindTo (second);
        first.set (10);
        EXPECT_EQ (follower.get(), 2);
        second.set (20);
        EXPECT_EQ (follower.get(), 20);

        auto temporary = std::make_unique<Property<int>>();
        temporary->bindTo (first);
    }

    // Both followers are gone by now, so sourceListenerCalls counts only set(10) and set(11), and
    // the test's counter is the one callback left on first.changed.
    first.set (11);
    EXPECT_EQ (sourceListenerCalls, 2);
    EXPECT_EQ (first.changed.getNumCallbacks(), 1);
}

// A listener that corrects the value (the transmitter's always-record rule does) must not make
// later listeners and two-way bound followers see the value it replaced.
TEST (Property, LaterListenersSeeTheValueStoredWhenTheyAreCalled)
{
    Property<int> device{0}, slot{0};
    // Bound both ways, so slot.set(2) reaches device, and device's own set(1) flows back to slot.
    slot.bindTo (device);
    device.bindTo (slot);

    device.changed.connect (
        [&] (int v)
        {
            // Corrects 2 to 1 from inside device's changed emission, before the second listener
            // runs.
            if (v == 2)
                device.set (1);
        });

    std::vector<int> seenByLaterListener;
    device.changed.connect ([&] (int v) { seenByLaterListener.push_back (v); });

    slot.set (2);

    EXPECT_EQ (device.get(), 1);
    EXPECT_EQ (slot.get(), 1);
    for (auto v : seenByLaterListener)
        EXPECT_EQ (v, 1);

    device.unbind();
    slot.unbind();
}

TEST (Property, AFollowerMayOutliveItsSource)
{
    // Kept on the heap so it can be destroyed while the follower is still bound to it.
    auto source = std::make_unique<Property<int>> (1);
    Property<int> follower;
    follower.bindTo (*source);
    EXPECT_TRUE (follower.isBound());

    // Destroying the source ends the binding: isBound turns false and the follower keeps and
    // accepts its own values.
    source.reset();
    EXPECT_FALSE (follower.isBound());
    follower.set (2);
    EXPECT_EQ (follower.get(), 2);
    follower.unbind(); // and again when it is destroyed: neither may reach the freed source
}

// A screen deletes itself (and its Properties) from inside a listener of one of them: later
// listeners are not called and the value is not written (ASan in CI catches a write).
TEST (Property, AListenerDestroyingThePropertyEndsTheChange)
{
    struct Case
    {
        const char* name;
        bool force;
        bool fromChanging;
        Log expected;
    };

    for (const auto& c : {Case{"set, from changing", false, true, {}},
                          Case{"set, from changed", false, false, {"changing"}},
                          Case{"forceSet, from changing", true, true, {}},
                          Case{"forceSet, from changed", true, false, {"changing"}}})
    {
        // Held in a unique_ptr so that a listener can reset it in the middle of an emission.
        auto property = std::make_unique<Property<juce::String>> ("old");
        Log log;
        // The deleting listener is connected first, so it runs ahead of the logging listener on
        // the same signal.
        auto& deleting = c.fromChanging ? property->changing : property->changed;
        deleting.connect ([&] (juce::String) { property.reset(); });
        property->changing.connect ([&] (juce::String) { log.push_back ("changing"); });
        property->changed.connect ([&] (juce::String) { log.push_back ("changed"); });

        c.force ? property->forceSet ("new") : property->set ("new");
        EXPECT_EQ (property, nullptr) << c.name;
        // Deleting from changing leaves the log empty; deleting from changed comes after the
        // changing listener has already logged once.
        EXPECT_EQ (log, c.expected) << c.name;
    }
}
