// Scenario files as the simulated program reads them: what a full one gives, and the error that
// names the place of each kind of mistake.
#include "device/Vel2Rx.h"
#include "device/Vel2Tx.h"
#include "simulated/Scenario.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

namespace
{
using AppearanceType = ApplicationSettings::AppearanceType;

// Builds the padded form a parsed "name" takes among a unit's parameters: 25 zero bytes with the
// text copied over the start and no terminator, so "Stage left" fills 10 bytes and 15 stay zero.
// The text must fit in the 25 bytes.
std::vector<juce::uint8> nameBytes (const char* name)
{
    std::vector<juce::uint8> bytes (25, 0);
    std::copy_n (name, std::strlen (name), bytes.begin());
    return bytes;
}
} // namespace

// Parses one scenario that uses nearly every key, then checks each field it sets and what a unit
// gets for the keys it leaves out.
TEST (Scenario, ReadsUnitsDrivesAppearanceAndActionsInTheOrderOfTheirTimes)
{
    Scenario scenario;
    // parse fills the given Scenario and returns a result whose message holds the error text when
    // it fails.
    const auto result = Scenario::parse (R"({
        "description": "two units",
        "appearance": "dark",
        "settleMs": 250,
        "deviceClockSpeed": 8,
        "units": [
            {"kind": "tx", "serial": "1A2B3C4D", "name": "Stage left", "firmware": "1.7.2", "battery": 64,
             "parameters": {"ledsBrightness": 254, "padOff": 1},
             "drive": [{"seconds": 2.5, "markers": [1, 2], "created": "2024-03-14T10:15:00Z"},
                       {"file": "REC00042.UGG", "seconds": 75, "compressed": false}],
             "driveDelayMs": 1500, "switchAwayMs": 2500, "unplugAt": 3000},
            {"kind": "rx", "serial": "5E6F7A8B", "parameters": {"outputGain": [1, 4]}, "plugAt": 1000}
        ],
        "actions": [
            {"at": 2000, "action": "appearance", "value": "light"},
            {"at": 1000, "action": "unplug", "serial": "1A2B3C4D"}
        ]})",
                                         scenario);

    // An assertion, not an expectation: on failure the test stops before indexing units, and the
    // parser's message is printed.
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (scenario.appearance, AppearanceType::Dark);
    EXPECT_EQ (scenario.settleMs, 250);
    EXPECT_EQ (scenario.deviceClockSpeed, 8);
    // The test stops here unless both units came through, so units[0] and units[1] below are in
    // range.
    ASSERT_EQ (scenario.units.size(), 2u);

    const auto& tx = scenario.units[0];
    EXPECT_EQ (tx.kind, Vel2::DeviceKind::Transmitter);
    // The firmware text becomes a release number with the major part in the high byte and one hex
    // digit each for minor and patch, so "1.7.2" gives 0x0172.
    EXPECT_EQ (tx.releaseNumber, 0x0172);
    // A unit with no "plugAt" is plugged in from the start.
    EXPECT_TRUE (tx.pluggedAtStart);
    // The name and the battery come first, with the name padded to 25 bytes, then the entries of
    // "parameters" in the file's order. A single number becomes a list of one byte.
    EXPECT_EQ (tx.parameters,
               (std::vector<Scenario::Parameter>{{Vel2::Param::name, nameBytes ("Stage left")},
                                                 {Vel2::Param::battery, {64}},
                                                 {Vel2Tx::Param::ledsBrightness, {254}},
                                                 {Vel2Tx::Param::padOff, {1}}}));
    ASSERT_TRUE (tx.drive.has_value());
    ASSERT_EQ (tx.drive->size(), 2u);
    // A recording without "file" is named REC00001.UGG here, and one without "compressed" is
    // compressed.
    EXPECT_EQ ((*tx.drive)[0].fileName, "REC00001.UGG");
    EXPECT_TRUE ((*tx.drive)[0].contents.compressed);
    EXPECT_EQ ((*tx.drive)[0].contents.markerSeconds, (std::vector<int>{1, 2}));
    // juce::Time counts months from 0, so 2 is March, and false reads the fields as UTC, matching
    // the trailing "Z".
    EXPECT_EQ ((*tx.drive)[0].createdMs, juce::Time (2024, 2, 14, 10, 15, 0, 0, false).toMilliseconds());
    EXPECT_EQ ((*tx.drive)[1].fileName, "REC00042.UGG");
    EXPECT_EQ ((*tx.drive)[1].contents.seconds, 75.0);
    EXPECT_FALSE ((*tx.drive)[1].contents.compressed);
    // A recording with no "created" keeps a time of 0.
    EXPECT_EQ ((*tx.drive)[1].createdMs, 0);
    EXPECT_EQ (tx.driveDelayMs, 1500);
    EXPECT_EQ (tx.switchAwayMs, 2500);

    const auto& rx = scenario.units[1];
    EXPECT_EQ (rx.kind, Vel2::DeviceKind::Receiver);
    // The receiver gives no firmware, so it gets 0x0168, that is 1.6.8. It also gives no "name" or
    // "battery", so its parameter list below holds only outputGain.
    EXPECT_EQ (rx.releaseNumber, 0x0168);
    // Its "plugAt" of 1000 keeps it out at the start and adds a plug action at that time.
    EXPECT_FALSE (rx.pluggedAtStart);
    EXPECT_FALSE (rx.drive.has_value());
    // The delays the receiver leaves out stay at 0.
    EXPECT_EQ (rx.driveDelayMs, 0);
    EXPECT_EQ (rx.switchAwayMs, 0);
    EXPECT_EQ (rx.parameters, (std::vector<Scenario::Parameter>{{Vel2Rx::Param::outputGain, {1, 4}}}));

    // The units' plug times become actions among the others; at one time the file's order holds.
    std::vector<std::tuple<int, juce::String, juce::String>> actions;

    // The serial argument is read by key. For the appearance action, which has none, the missing
    // entry's text is an empty string.
    for (const auto& action : scenario.actions)
        actions.emplace_back (action.atMs, action.name, action.arguments["serial"].toString());

    // Sorted by time: the receiver's plug and the listed unplug share 1000, the appearance change
    // follows at 2000, and the transmitter's unplugAt of 3000 comes last.
    EXPECT_EQ (actions,
               (std::vector<std::tuple<int, juce::String, juce::String>>{{1000, "plug", "5E6F7A8B"},
                                                                         {1000, "unplug", "1A2B3C4D"},
                                                                         {2000, "appearance", ""},
                                                                         {3000, "unplug", "1A2B3C4D"}}));
}

TEST (Scenario, AnEmptyObjectIsTheNoUnitScreen)
{
    // An empty object is a valid scenario with no units or actions and no appearance, with
    // settleMs 1000 and deviceClockSpeed 1.
    Scenario scenario;
    ASSERT_TRUE (Scenario::parse ("{}", scenario).wasOk());
    EXPECT_TRUE (scenario.units.empty());
    EXPECT_TRUE (scenario.actions.empty());
    EXPECT_FALSE (scenario.appearance.has_value());
    EXPECT_EQ (scenario.settleMs, 1000);
    EXPECT_EQ (scenario.deviceClockSpeed, 1);
}

namespace
{
// One row of the mistake table: a case name, the scenario text to parse and the exact error
// message expected.
struct MistakeCase
{
    const char* name;
    const char* json;
    const char* error;

    // Lets GoogleTest print a failing case by its name instead of by its raw fields.
    friend void PrintTo (const MistakeCase& c, std::ostream* out) { *out << c.name; }
};

class ScenarioMistakes : public ::testing::TestWithParam<MistakeCase>
{
};
} // namespace

// Every row must fail and the whole message must match, so both the path prefix and the wording
// are checked.
TEST_P (ScenarioMistakes, AreReportedWithTheirPlace)
{
    Scenario scenario;
    const auto result = Scenario::parse (GetParam().json, scenario);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage().toStdString(), GetParam().error);
}

// Error paths start with "scenario" for top-level keys and with "units[i]" or "actions[i]" inside
// the lists, counted from 0. Several rows test a bound with the first value outside it. Firmware
// 1.6.16 has a patch above 15. The name has 25 characters against a limit of 24 bytes. A
// 2.5-second recording takes markers only up to whole second 2. Both 1e30 and -1 fall outside 0 to
// 3600000. A repeated serial is reported on the second unit, units[1]. CaseName() names each case.
INSTANTIATE_TEST_SUITE_P (
    Table,
    ScenarioMistakes,
    ::testing::Values (
        MistakeCase{"notJson", "{\"units\": [", "not JSON: 1:12: error: Unexpected EOF in array declaration"},
        MistakeCase{"notAnObject", "[1]", "scenario: expected an object"},
        MistakeCase{"misspeltKey", R"({"unit": []})", "scenario: unknown key \"unit\""},
        MistakeCase{
            "appearance", R"({"appearance": "grey"})", "scenario.appearance: expected \"auto\", \"light\" or \"dark\""},
        MistakeCase{
            "settleHuge", R"({"settleMs": 1e30})", "scenario.settleMs: expected a whole number from 0 to 3600000"},
        MistakeCase{
            "settleNegative", R"({"settleMs": -1})", "scenario.settleMs: expected a whole number from 0 to 3600000"},
        MistakeCase{"deviceClockStopped",
                    R"({"deviceClockSpeed": 0})",
                    "scenario.deviceClockSpeed: expected a whole number from 1 to 20"},
        MistakeCase{"unitsNotAList", R"({"units": {}})", "scenario.units: expected a list"},
        MistakeCase{
            "kind", R"({"units": [{"kind": "mic", "serial": "1"}]})", "units[0].kind: expected \"tx\" or \"rx\""},
        MistakeCase{"noSerial", R"({"units": [{"kind": "rx"}]})", "units[0].serial: expected a serial number"},
        MistakeCase{"sameSerial",
                    R"({"units": [{"kind": "rx", "serial": "1"}, {"kind": "tx", "serial": "1"}]})",
                    "units[1].serial: another unit has the serial number 1"},
        MistakeCase{"firmwarePatchTooLarge",
                    R"({"units": [{"kind": "rx", "serial": "1", "firmware": "1.6.16"}]})",
                    "units[0].firmware: expected \"major.minor.patch\", major up to 255, minor and patch up to 15"},
        MistakeCase{"nameTooLong",
                    R"({"units": [{"kind": "rx", "serial": "1", "name": "twenty-five characters ab"}]})",
                    "units[0].name: expected a text of at most 24 bytes"},
        MistakeCase{"battery",
                    R"({"units": [{"kind": "rx", "serial": "1", "battery": 101}]})",
                    "units[0].battery: expected a whole number from 0 to 100"},
        MistakeCase{"parameterOfTheOtherKind",
                    R"({"units": [{"kind": "rx", "serial": "1", "parameters": {"padOff": 1}}]})",
                    "units[0].parameters: unknown key \"padOff\""},
        MistakeCase{"parameterNotAByte",
                    R"({"units": [{"kind": "rx", "serial": "1", "parameters": {"outputGain": [1, 256]}}]})",
                    "units[0].parameters.outputGain: expected a byte (0 to 255) or a list of bytes"},
        MistakeCase{"driveOnAReceiver",
                    R"({"units": [{"kind": "rx", "serial": "1", "drive": []}]})",
                    "units[0].drive: only a transmitter has a drive"},
        MistakeCase{"driveSerialNotHex",
                    R"({"units": [{"kind": "tx", "serial": "TX-1", "drive": []}]})",
                    "units[0].serial: a transmitter with a drive needs 1 to 8 upper-case hexadecimal digits"},
        MistakeCase{"recordingLength",
                    R"({"units": [{"kind": "tx", "serial": "1", "drive": [{"seconds": 0}]}]})",
                    "units[0].drive[0].seconds: expected a length in seconds, above 0 and at most 3600"},
        MistakeCase{"recordingName",
                    R"({"units": [{"kind": "tx", "serial": "1", "drive": [{"file": "../x.UGG", "seconds": 1}]}]})",
                    "units[0].drive[0].file: expected a file name such as \"REC00001.UGG\""},
        MistakeCase{"markerPastTheEnd",
                    R"({"units": [{"kind": "tx", "serial": "1", "drive": [{"seconds": 2.5, "markers": [3]}]}]})",
                    "units[0].drive[0].markers: expected whole seconds from 1 to 2"},
        MistakeCase{"created",
                    R"({"units": [{"kind": "tx", "serial": "1", "drive": [{"seconds": 1, "created": "yesterday"}]}]})",
                    "units[0].drive[0].created: expected a time such as \"2024-03-14T10:15:00Z\""},
        MistakeCase{"actionWithoutTime",
                    R"({"actions": [{"action": "plug"}]})",
                    "actions[0].at: expected the time in milliseconds after the start"},
        MistakeCase{
            "actionWithoutName", R"({"actions": [{"at": 5}]})", "actions[0].action: expected the name of an action"}),
    CaseName());
