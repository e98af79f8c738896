/*
 * Checks that a core built on a simulated HID backend holding one receiver and one transmitter
 * already lists both units, by product name, when its construction returns.
 */
#include "app/AppCore.h"
#include "device/KnownDevice.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/simulator/SimulatedHidBackend.h"

#include <gtest/gtest.h>

TEST (AppCoreHid, TheCoreScansTheGivenHidBackendAtOnce)
{
    // The receiver and transmitter product ids are registered as supported before the backend and
    // core are made.
    setSupportedProducts ({receiverProductId, transmitterProductId});
    auto hid = std::make_unique<SimulatedHidBackend>();
    hid->addUnit (SimulatedUnit::receiver ("RX1"));
    hid->addUnit (SimulatedUnit::transmitter ("TX1"));

    AppCore::Backends backends;
    backends.hid = std::move (hid);
    NullDeviceCore test (std::move (backends));
    auto& core = *test.core;

    ASSERT_NE (core.hidDevices, nullptr);
    // The ids are read right after construction, with no message pumping, so the scan must happen
    // in the constructor.
    const auto ids = core.hidDevices->getDeviceIds();
    ASSERT_EQ (ids.size(), 2u) << "units present at start are known before the core's constructor returns";

    std::vector<juce::String> names;
    // Each listed id is expected to have device info here.
    for (auto id : ids)
        names.push_back (core.hidDevices->getDeviceInfo (id)->productName);

    // The order of ids is not assumed, so each name is searched for.
    EXPECT_NE (std::find (names.begin(), names.end(), "Vel2 RX"), names.end());
    EXPECT_NE (std::find (names.begin(), names.end(), "Vel2 TX"), names.end());
}
