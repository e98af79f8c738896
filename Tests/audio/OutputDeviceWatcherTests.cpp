/*
 * Tests OutputDeviceWatcher through a fake device list that it owns. The watcher reads the default
 * output once when built. When the fake announces a change, the watcher reads again on the message
 * thread and updates its defaultOutputDevice property, signalling only a different name.
 * WatcherFixture keeps a raw pointer to the fake to drive changes. It also keeps a shared counter
 * of default reads that outlives the watcher, so a read after destruction still shows up.
 */
#include "audio/playback/OutputDeviceWatcher.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeOutputDeviceList.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace
{
struct WatcherFixture
{
    WatcherFixture (juce::StringArray names, juce::String defaultName)
    {
        // The counter and the raw pointer are taken before the fake moves into the watcher. The
        // pointer is valid only while the watcher lives.
        auto fake = std::make_unique<FakeOutputDeviceList> (std::move (names), std::move (defaultName));
        devices = fake.get();
        reads = fake->getDefaultReadCount();
        watcher = std::make_unique<OutputDeviceWatcher> (std::move (fake));
    }

    /** Delivers every call posted so far (posted calls run in order). */
    static void deliverPostedCalls()
    {
        bool delivered = false;
        // Once this marker has run, every call posted before it has run too. ASSERT_TRUE here ends
        // only this helper on failure.
        juce::MessageManager::callAsync ([&delivered] { delivered = true; });
        ASSERT_TRUE (MessagePump::runUntil ([&delivered] { return delivered; }));
    }

    FakeOutputDeviceList* devices = nullptr; // owned by the watcher
    std::shared_ptr<const std::atomic<int>> reads;
    std::unique_ptr<OutputDeviceWatcher> watcher;
};
} // namespace

TEST (OutputDeviceWatcher, ReadsTheDefaultOnceAtConstruction)
{
    WatcherFixture f ({"Speakers", "Headphones"}, "Headphones");

    EXPECT_EQ (f.watcher->defaultOutputDevice.get(), "Headphones");
    // One read means construction asked for the default exactly once.
    EXPECT_EQ (f.reads->load(), 1);
}

TEST (OutputDeviceWatcher, AChangeFromAnotherThreadReachesThePropertyOnceOnTheMessageThread)
{
    WatcherFixture f ({"Speakers", "Headphones"}, "Speakers");
    std::vector<juce::String> seen;
    bool allOnMessageThread = true;
    f.watcher->defaultOutputDevice.changed.connect (
        [&] (juce::String name)
        {
            seen.push_back (name);
            allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        });

    f.devices->changeDevices ({"Speakers", "Headphones"}, "Headphones");
    // The update is posted rather than made here, so the old name stays until messages are
    // delivered.
    EXPECT_EQ (f.watcher->defaultOutputDevice.get(), "Speakers") << "set off the message thread";

    ASSERT_TRUE (MessagePump::runUntil ([&] { return f.watcher->defaultOutputDevice.get() == "Headphones"; }));

    // More notices without a new default: read again, nobody told.
    f.devices->announceChange();
    f.devices->announceChange();
    WatcherFixture::deliverPostedCalls();

    // The four reads are one at construction, one for the change, and one for each of the two
    // announcements. seen holds Headphones once because reading the same name again is not
    // signalled.
    EXPECT_EQ (f.reads->load(), 4);
    EXPECT_EQ (seen, std::vector<juce::String> ({"Headphones"}));
    EXPECT_TRUE (allOnMessageThread);
}

TEST (OutputDeviceWatcher, TheDefaultBecomesEmptyWhenTheLastDeviceGoes)
{
    WatcherFixture f ({"Speakers"}, "Speakers");

    // With no devices left, the default becomes empty rather than keeping the removed name.
    f.devices->changeDevices ({}, "");

    ASSERT_TRUE (MessagePump::runUntil ([&] { return f.watcher->defaultOutputDevice.get().isEmpty(); }));
    EXPECT_TRUE (f.watcher->getOutputDeviceNames().empty());
}

// Run under the sanitizers: a posted change must not reach the deleted watcher.
TEST (OutputDeviceWatcher, AChangePostedJustBeforeDestructionDoesNoHarm)
{
    WatcherFixture f ({"Speakers"}, "Speakers");
    // The shared counter is copied so it can still be read after the watcher, and the fake it
    // owns, are deleted.
    const auto reads = f.reads;

    f.devices->changeDevices ({"Headphones"}, "Headphones");
    f.watcher.reset();
    WatcherFixture::deliverPostedCalls();

    // The count stays at one because the change posted before reset never read the devices.
    EXPECT_EQ (reads->load(), 1) << "the posted change read the devices of a deleted watcher";
}

TEST (OutputDeviceWatcher, ListsTheDevicesInTheSystemsOrderWithoutEmptyNames)
{
    WatcherFixture f ({"Speakers", "", "HDMI", "Headphones"}, "HDMI");

    // The empty name is dropped and the remaining order kept.
    EXPECT_EQ (f.watcher->getOutputDeviceNames(), std::vector<juce::String> ({"Speakers", "HDMI", "Headphones"}));

    // The fake's list is replaced directly. The new list is still seen because
    // getOutputDeviceNames asks the fake each time.
    f.devices->setDevices ({"USB Headset", "Speakers"}, "HDMI");
    EXPECT_EQ (f.watcher->getOutputDeviceNames(), std::vector<juce::String> ({"USB Headset", "Speakers"}))
        << "the list is read afresh on every call";
}
