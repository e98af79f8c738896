/*
 * Checks that the session of a core started with a simulated receiver and transmitter takes both
 * units into use. It expects two ordered slots, with the transmitter first even though it was
 * added second. It also checks each slot's type, the transmitter's serial number, and the
 * receiver's presence and polling.
 */
#include "app/AppCore.h"
#include "device/KnownDevice.h"
#include "support/fakes/FakeVolumeFinder.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/simulator/SimulatedHidBackend.h"

#include <gtest/gtest.h>

// The session comes after the jobs it listens to and takes in the units of the first scan.
TEST (AppCoreSession, UnitsPresentAtStartAreTakenIntoUse)
{
    setSupportedProducts ({receiverProductId, transmitterProductId});
    auto hid = std::make_unique<SimulatedHidBackend>();
    hid->addUnit (SimulatedUnit::receiver ("5E6F7A8B"));
    hid->addUnit (SimulatedUnit::transmitter ("1A2B3C4D"));

    AppCore::Backends backends;
    backends.hid = std::move (hid);
    // A fake volume finder is supplied alongside the HID backend.
    backends.volumeFinder = std::make_unique<FakeVolumeFinder>();
    NullDeviceCore test (std::move (backends));
    auto& core = *test.core;

    ASSERT_NE (core.session, nullptr);
    // Exactly two slots must exist straight after construction, one per unit of the first scan.
    const auto ids = core.session->getOrderedDeviceIds();
    ASSERT_EQ (ids.size(), 2u);

    // The ordered ids put the transmitter ahead of the receiver, regardless of the order the units
    // were added.
    const auto& tx = core.session->getDeviceSlot (ids[0]);
    const auto& rx = core.session->getDeviceSlot (ids[1]);
    EXPECT_EQ (tx.type.get(), Vel2::DeviceKind::Transmitter);
    EXPECT_EQ (tx.serialNumber, "1A2B3C4D");
    EXPECT_EQ (rx.type.get(), Vel2::DeviceKind::Receiver);
    EXPECT_TRUE (rx.present.get());
    ASSERT_NE (rx.device, nullptr);
    // A unit taken into use has a device object with polling already switched on.
    EXPECT_TRUE (rx.device->pollingEnabled.get());
}
