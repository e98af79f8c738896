/*
 * Checks the known-device lookups against a catalogue of two units and against the supported rows
 * set by setSupportedProducts. Those rows filter and order what isKnownDevice and
 * getKnownDeviceName accept, while getPackagedFirmwareVersion reads the catalogue alone. The rows
 * are shared state, so the fixture restores both products before and after each test.
 */
#include "device/KnownDevice.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
/** Leaves the supported rows as the program has them after start-up, whatever a test did. */
class KnownDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { setSupportedProducts ({receiverProductId, transmitterProductId}); }
    void TearDown() override { setSupportedProducts ({receiverProductId, transmitterProductId}); }
};

struct LookupCase
{
    const char* name;
    juce::uint16 vendorId;
    juce::uint16 productId;
    bool known;
    const char* productName;
    FirmwareVersion packaged;
};

class KnownDeviceLookup : public KnownDeviceTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P (KnownDeviceLookup, AcceptsAndNamesOnlyTheTwoUnits)
{
    const auto& c = GetParam();
    EXPECT_EQ (isKnownDevice (c.vendorId, c.productId), c.known);
    EXPECT_EQ (getKnownDeviceName (c.vendorId, c.productId), c.productName);
    EXPECT_EQ (getPackagedFirmwareVersion (c.vendorId, c.productId), c.packaged);
}

// noBootLoaderRow shows that 0xFFFF, the bootloader product id of every catalogue row, is not
// itself accepted as a unit.
INSTANTIATE_TEST_SUITE_P (
    Products,
    KnownDeviceLookup,
    ::testing::Values (LookupCase{"transmitter", makerVendorId, 0x1E, true, "Vel2 TX", {1, 6, 8}},
                       LookupCase{"receiver", makerVendorId, 0x1F, true, "Vel2 RX", {1, 6, 8}},
                       LookupCase{"otherProduct", makerVendorId, 0x1D, false, "", {}},
                       LookupCase{"noBootLoaderRow", makerVendorId, 0xFFFF, false, "", {}},
                       LookupCase{"otherVendor", (juce::uint16) (makerVendorId + 1), 0x1E, false, "", {}}),
    CaseName());

TEST_F (KnownDeviceTest, SupportedRowsFollowTheGivenOrderAndDropUnknownIds)
{
    // 0x42 has no catalogue row and is dropped. The others keep the order given here, transmitter
    // before receiver.
    setSupportedProducts ({transmitterProductId, 0x42, receiverProductId});

    std::vector<juce::String> names;
    for (auto& row : supportedDevices())
        names.push_back (row.name);

    EXPECT_EQ (names, (std::vector<juce::String>{"Vel2 TX", "Vel2 RX"}));
}

TEST_F (KnownDeviceTest, AProductLeftOutOfTheSupportedRowsIsRejected)
{
    setSupportedProducts ({receiverProductId});

    EXPECT_TRUE (isKnownDevice (makerVendorId, receiverProductId));
    EXPECT_FALSE (isKnownDevice (makerVendorId, transmitterProductId));
    // A product left out of the rows gets an empty name, just as an unknown one does.
    EXPECT_EQ (getKnownDeviceName (makerVendorId, transmitterProductId), "");
    // the packaged version does not depend on the supported rows
    EXPECT_EQ (getPackagedFirmwareVersion (makerVendorId, transmitterProductId), (FirmwareVersion{1, 6, 8}));
}

TEST_F (KnownDeviceTest, TheCatalogueRowsOfTheUnits)
{
    const auto& catalogue = knownDeviceCatalogue();
    ASSERT_EQ (catalogue.size(), 2u);

    for (auto& row : catalogue)
    {
        EXPECT_EQ (row.vendorId, makerVendorId);
        EXPECT_EQ (row.bootloaderProductId, 0xFFFF);
        EXPECT_EQ (row.flag, 0);
    }
}
} // namespace
