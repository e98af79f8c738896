// The udev rule that the build makes opens the units' hidraw nodes to the user at the seat, and
// nothing else of the vendor's.
#include "device/KnownDevice.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
/** A USB id the way udev's sysfs attributes spell it. */
juce::String udevId (juce::uint16 id)
{
    return juce::String::formatted ("%04x", (unsigned) id);
}

juce::StringArray readRuleLines()
{
    juce::StringArray lines;
    lines.addLines (juce::File (ZC_UDEV_RULE_PATH).loadFileAsString());
    lines.trim();
    lines.removeEmptyStrings();

    juce::StringArray rules;
    for (auto& line : lines)
        if (!line.startsWith ("#"))
            rules.add (line);

    return rules;
}
} // namespace

TEST (UdevRule, GrantsTheTransmitterAndTheReceiverOnly)
{
    ASSERT_TRUE (juce::File (ZC_UDEV_RULE_PATH).existsAsFile()) << ZC_UDEV_RULE_PATH;

    juce::StringArray expected;
    for (auto product : {transmitterProductId, receiverProductId})
        expected.add ("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"" + udevId (makerVendorId) +
                      "\", ATTRS{idProduct}==\"" + udevId (product) + "\", TAG+=\"uaccess\"");

    EXPECT_EQ (readRuleLines(), expected);
    EXPECT_EQ (udevId (transmitterProductId), "001e");
    EXPECT_EQ (udevId (receiverProductId), "001f");
}
