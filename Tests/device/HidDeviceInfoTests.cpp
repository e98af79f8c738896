/*
 * Checks that HidDeviceInfo::getId derives its int from the vendor id, the product id and the
 * UTF-8 serial only. Per the test's name, that int is the low half of an FNV-1a hash. Each
 * parameter row gives one expected id.
 */
#include "device/HidDeviceInfo.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
struct IdCase
{
    const char* name;
    juce::uint16 vendorId;
    juce::uint16 productId;
    const char* serialUtf8;
    int id;
};

class HidDeviceId : public ::testing::TestWithParam<IdCase>
{
};

TEST_P (HidDeviceId, IsTheLowHalfOfFnv1aOfVendorProductAndSerial)
{
    const auto& c = GetParam();
    HidDeviceInfo info;
    info.vendorId = c.vendorId;
    info.productId = c.productId;
    info.serialNumber = juce::String::fromUTF8 (c.serialUtf8);
    info.path = "/dev/hidraw9"; // neither the path nor the version enters the id
    info.version = {1, 2, 3};

    EXPECT_EQ (info.getId(), c.id);
}

// Neighbouring rows differ in one or two inputs: the product id, an empty serial, the vendor id, a
// serial with non-ASCII UTF-8 bytes, or every field zero. Several expected ids are negative, so
// the result is compared as a signed int.
INSTANTIATE_TEST_SUITE_P (Ids,
                          HidDeviceId,
                          ::testing::Values (IdCase{"withSerial", 4660, 30, "1A2B3C4D", 1697793690},
                                             IdCase{"otherProduct", 4660, 31, "1A2B3C4D", -1080031845},
                                             IdCase{"withoutSerial", 4660, 30, "", -1150522150},
                                             IdCase{"makersVendorWithoutSerial", 0x1209, 30, "", 558580796},
                                             IdCase{"serialBeyondAscii", 0x1209, 31, "Z\xc3\xbcrich-7", 1403710176},
                                             IdCase{"allZero", 0, 0, "", -1903422035}),
                          CaseName());
} // namespace
