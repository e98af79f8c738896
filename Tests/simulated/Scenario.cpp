/*
 * Turns a scenario's JSON text into a Scenario: parse resets the target and hands the parsed tree
 * to a Reader, which walks the top-level keys, then each unit, then each action, checking every
 * value against its allowed keys and range. Each check records only the first failure, with a path
 * such as units[1].serial, and reading carries on past it, so the readers need no guards against
 * earlier failures. A unit's plugAt and unplugAt become plug and unplug actions, inserted in time
 * order among the file's own actions. The static helpers turn appearance, desktop and parameter
 * names into values, sharing the per-kind parameter tables.
 */
#include "simulated/Scenario.h"

#include "device/Vel2Rx.h"
#include "device/Vel2Tx.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// A unit's name is kept in exactly this many bytes, so its text may take at most one fewer, always
// leaving a zero after it.
constexpr int maxNameBytes = 25;
// One hour in milliseconds, the latest time any action, plug, unplug, delay or settling wait may
// take.
constexpr int maxTimeMs = 3600000;
// Beyond this the real time of the simulated transfers outweighs the waits between them.
constexpr int maxDeviceClockSpeed = 20;

// JSON numbers arrive as int, int64 or double vars depending on their text, and all three count as
// numbers here.
bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

/** The value when it is a whole number from min to max (compared before any conversion, which a huge one would
 * overflow). */
std::optional<juce::int64> getWholeNumber (const juce::var& value, juce::int64 min, juce::int64 max)
{
    if (!isNumber (value))
        return std::nullopt;

    const auto number = (double) value;

    // Both tests run on the double, so 2.5 fails the floor test and 1e30 fails the range test
    // before the cast below could overflow.
    if (number != std::floor (number) || number < (double) min || number > (double) max)
        return std::nullopt;

    return (juce::int64) number;
}

/** The parameters a scenario may set, by the names of the device objects' properties. */
const std::map<juce::String, juce::uint8>& getParameterIds (Vel2::DeviceKind kind)
{
    // Built once on first use; both tables have a markerButton key, each giving its own kind's
    // constant.
    static const std::map<juce::String, juce::uint8> receiver{{"markerButton", Vel2Rx::Param::markerButton},
                                                              {"backlight", Vel2Rx::Param::backlight},
                                                              {"outputGain", Vel2Rx::Param::outputGain},
                                                              {"mergedOutput", Vel2Rx::Param::mergedOutput},
                                                              {"safetyChannel", Vel2Rx::Param::safetyChannel}};
    static const std::map<juce::String, juce::uint8> transmitter{
        {"markerButton", Vel2Tx::Param::markerButton},
        {"buttonNone", Vel2Tx::Param::buttonNone},
        {"recording", Vel2Tx::Param::recording},
        {"uncompressedRecording", Vel2Tx::Param::uncompressedRecording},
        {"pulse", Vel2Tx::Param::pulse},
        {"ledsBrightness", Vel2Tx::Param::ledsBrightness},
        {"alwaysRecord", Vel2Tx::Param::alwaysRecord},
        {"padOff", Vel2Tx::Param::padOff}};

    // Any kind other than Transmitter gets the receiver table.
    return kind == Vel2::DeviceKind::Transmitter ? transmitter : receiver;
}

/**
    Reads a scenario's JSON into a Scenario. It keeps the first error, with the path of the value
    it is about ("units[1].kind"); what it reads after an error is thrown away with the scenario.
*/
class Reader
{
public:
    explicit Reader (Scenario& target) : scenario (target) {}

    juce::Result read (const juce::var& root)
    {
        // Nothing is read unless the root is an object with only these keys; each reader below
        // returns early when its key is missing, so the defaults that parse reset stay.
        if (expectObject (root,
                          {"description",
                           "appearance",
                           "desktop",
                           "settleMs",
                           "audioDevice",
                           "deviceClockSpeed",
                           "units",
                           "actions"},
                          "scenario"))
        {
            readAppearance (root);
            readNumber (root, "settleMs", scenario.settleMs, 0, maxTimeMs, "scenario");
            readBool (root, "audioDevice", scenario.hasAudioDevice, "scenario");
            readDesktop (root);
            readNumber (root, "deviceClockSpeed", scenario.deviceClockSpeed, 1, maxDeviceClockSpeed, "scenario");

            // Units are read before actions, so a unit's plug or unplug at the same time as a file
            // action comes before it, since addAction puts each new action after every action of
            // equal time.
            const auto& units = readList (root, "units", "scenario");

            for (int i = 0; i < units.size(); ++i)
                readUnit (units.getReference (i), "units[" + juce::String (i) + "]");

            const auto& actions = readList (root, "actions", "scenario");

            for (int i = 0; i < actions.size(); ++i)
                readAction (actions.getReference (i), "actions[" + juce::String (i) + "]");
        }

        // The Result carries only the first error; the scenario keeps whatever was read either
        // way.
        return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
    }

private:
    void fail (const juce::String& where, const juce::String& what)
    {
        // Only the first failure is kept, so the message names where reading first went wrong even
        // though reading goes on.
        if (error.isEmpty())
            error = where + ": " + what;
    }

    /** True for an object whose keys are all known ones: a misspelt key is an error, not a silent default. */
    bool expectObject (const juce::var& value, const juce::StringArray& keys, const juce::String& where)
    {
        auto* object = value.getDynamicObject();

        // A JSON array, text or number has no dynamic object, so each of them is rejected here.
        if (object == nullptr)
        {
            fail (where, "expected an object");
            return false;
        }

        // Only unexpected keys are checked; a missing key is left to its reader, which keeps the
        // field's default.
        for (const auto& property : object->getProperties())
        {
            if (!keys.contains (property.name.toString()))
            {
                fail (where, "unknown key \"" + property.name.toString() + "\"");
                return false;
            }
        }

        return true;
    }

    /** A whole number from min to max under the key; `out` keeps its value when the key is missing. */
    template <typename Number>
    void readNumber (const juce::var& object,
                     const char* key,
                     Number& out,
                     juce::int64 min,
                     juce::int64 max,
                     const juce::String& where)
    {
        if (!object.hasProperty (key))
            return;

        // Number may be narrower than int64 (uint8 for the battery), so the range is checked
        // before the cast: 300 for the battery fails instead of wrapping to 44.
        if (const auto number = getWholeNumber (object[key], min, max))
            out = (Number) *number;
        else
            fail (where + "." + key,
                  "expected a whole number from " + juce::String (min) + " to " + juce::String (max));
    }

    void readBool (const juce::var& object, const char* key, bool& out, const juce::String& where)
    {
        if (!object.hasProperty (key))
            return;

        // Only a JSON true or false is accepted; 0, 1 or "true" fail rather than convert.
        if (object[key].isBool())
            out = (bool) object[key];
        else
            fail (where + "." + key, "expected true or false");
    }

    /** The list under the key; an empty one when the key is missing or holds something else (an error). */
    const juce::Array<juce::var>& readList (const juce::var& object, const char* key, const juce::String& where)
    {
        // A static empty array lets every path return a reference that outlives the call; callers
        // only read it.
        static const juce::Array<juce::var> none;

        if (!object.hasProperty (key))
            return none;

        if (auto* list = object[key].getArray())
            return *list;

        fail (where + "." + key, "expected a list");
        return none;
    }

    void readAppearance (const juce::var& root)
    {
        if (!root.hasProperty ("appearance"))
            return;

        scenario.appearance = Scenario::parseAppearance (root["appearance"]);

        // A bad value leaves the appearance empty, as though the key were missing, and records the
        // error.
        if (!scenario.appearance.has_value())
            fail ("scenario.appearance", "expected \"auto\", \"light\" or \"dark\"");
    }

    void readDesktop (const juce::var& root)
    {
        if (!root.hasProperty ("desktop"))
            return;

        if (const auto dark = Scenario::parseDesktop (root["desktop"]))
            scenario.desktopDark = *dark;
        else
            fail ("scenario.desktop", "expected \"light\" or \"dark\"");
    }

    void readUnit (const juce::var& object, const juce::String& where)
    {
        // An element that is not an object, or has an unknown key, adds no unit at all.
        if (!expectObject (object,
                           {"kind",
                            "serial",
                            "name",
                            "firmware",
                            "battery",
                            "parameters",
                            "drive",
                            "driveDelayMs",
                            "switchAwayMs",
                            "plugAt",
                            "unplugAt"},
                           where))
            return;

        Scenario::Unit unit;
        const auto kind = object["kind"].toString();

        if (kind != "tx" && kind != "rx")
            fail (where + ".kind", "expected \"tx\" or \"rx\"");

        // Anything other than "tx" becomes a receiver, so after a bad kind reading goes on as
        // though it were "rx".
        unit.kind = kind == "tx" ? Vel2::DeviceKind::Transmitter : Vel2::DeviceKind::Receiver;
        unit.serialNumber = object["serial"].toString();

        // toString gives a number's text too, so the isString test is what rejects a numeric
        // serial; findUnit only sees units already added, so of two duplicates the later one is
        // reported.
        if (!object["serial"].isString() || unit.serialNumber.isEmpty())
            fail (where + ".serial", "expected a serial number");
        else if (scenario.findUnit (unit.serialNumber) != nullptr)
            fail (where + ".serial", "another unit has the serial number " + unit.serialNumber);

        // readParameters and readDrive depend on the kind, and readDrive on the serial number, so
        // these run after both are set.
        readFirmware (object, unit, where);
        readName (object, unit, where);
        readBattery (object, unit, where);
        readParameters (object, unit, where);
        readDrive (object, unit, where);

        // A missing or zero plugAt means plugged at the start; a later time starts the unit
        // unplugged with a plug action then, and an out-of-range value stays 0 with its error
        // recorded.
        int plugAt = 0;
        readNumber (object, "plugAt", plugAt, 0, maxTimeMs, where);
        unit.pluggedAtStart = plugAt == 0;
        const auto serial = juce::var (unit.serialNumber);

        if (!unit.pluggedAtStart)
            addUnitAction (plugAt, "plug", serial);

        // An unplugAt of 0 adds an unplug action at the very start.
        if (object.hasProperty ("unplugAt"))
        {
            int unplugAt = 0;
            readNumber (object, "unplugAt", unplugAt, 0, maxTimeMs, where);
            addUnitAction (unplugAt, "unplug", serial);
        }

        // The unit is added even when one of its values failed; the Result already reports that
        // failure.
        scenario.units.push_back (unit);
    }

    void addUnitAction (int atMs, const char* name, const juce::var& serial)
    {
        auto* arguments = new juce::DynamicObject(); // reference-counted by the var
        // The action's arguments are an object holding only the unit's serial.
        arguments->setProperty ("serial", serial);
        addAction ({atMs, name, juce::var (arguments)});
    }

    /** Keeps the actions in the order of their times, and in the order they were read within a time. */
    void addAction (const Scenario::Action& action)
    {
        // upper_bound finds the first action with a later time: with actions at 0, 500, 500 and
        // 800, a new one at 500 goes after both 500s and before 800.
        const auto later =
            std::upper_bound (scenario.actions.begin(),
                              scenario.actions.end(),
                              action.atMs,
                              [] (int atMs, const Scenario::Action& other) { return atMs < other.atMs; });
        scenario.actions.insert (later, action);
    }

    void readFirmware (const juce::var& object, Scenario::Unit& unit, const juce::String& where)
    {
        if (!object.hasProperty ("firmware"))
            return;

        // The release number keeps the minor and patch numbers in four bits each.
        const auto parts = juce::StringArray::fromTokens (object["firmware"].toString(), ".", {});
        // Each part must be 1 to 3 decimal digits, so getIntValue cannot overflow and no sign or
        // space gets through: "1.6.8" passes, "1.16.0" fails on the minor number.
        const bool valid =
            parts.size() == 3 &&
            std::all_of (parts.begin(),
                         parts.end(),
                         [] (const juce::String& part)
                         { return part.length() >= 1 && part.length() <= 3 && part.containsOnly ("0123456789"); }) &&
            parts[0].getIntValue() <= 255 && parts[1].getIntValue() <= 15 && parts[2].getIntValue() <= 15;

        // Major fills the high byte, and minor and patch the two halves of the low byte: 1.6.8
        // gives 0x0168, 2.15.3 gives 0x02F3.
        if (valid)
            unit.releaseNumber =
                (juce::uint16) ((parts[0].getIntValue() << 8) | (parts[1].getIntValue() << 4) | parts[2].getIntValue());
        else
            fail (where + ".firmware", "expected \"major.minor.patch\", major up to 255, minor and patch up to 15");
    }

    void readName (const juce::var& object, Scenario::Unit& unit, const juce::String& where)
    {
        if (!object.hasProperty ("name"))
            return;

        const auto name = object["name"].toString();
        // The limit is on UTF-8 bytes, not characters: 13 two-byte letters need 26 bytes and fail.
        const auto size = (int) name.getNumBytesAsUTF8();

        if (!object["name"].isString() || size >= maxNameBytes)
        {
            fail (where + ".name", "expected a text of at most " + juce::String (maxNameBytes - 1) + " bytes");
            return;
        }

        // The value is always the full 25 bytes, the text followed by zeros, at least one of them
        // by the size check above.
        Scenario::Parameter parameter{Vel2::Param::name, std::vector<juce::uint8> ((size_t) maxNameBytes, 0)};
        std::copy_n (name.toRawUTF8(), size, parameter.value.begin());
        unit.parameters.push_back (parameter);
    }

    void readBattery (const juce::var& object, Scenario::Unit& unit, const juce::String& where)
    {
        if (!object.hasProperty ("battery"))
            return;

        juce::uint8 level = 0;
        // An out-of-range level leaves 0, which is still pushed, while the error stands in the
        // Result.
        readNumber (object, "battery", level, 0, 100, where);
        unit.parameters.push_back ({Vel2::Param::battery, {level}});
    }

    void readParameters (const juce::var& object, Scenario::Unit& unit, const juce::String& where)
    {
        if (!object.hasProperty ("parameters"))
            return;

        // The allowed keys are this kind's table's names, so a transmitter-only name on a receiver
        // counts as an unknown key.
        const auto& ids = getParameterIds (unit.kind);
        juce::StringArray names;

        for (const auto& [name, id] : ids)
            names.add (name);

        const auto parameters = object["parameters"];

        if (!expectObject (parameters, names, where + ".parameters"))
            return;

        // expectObject has already confirmed every name is in ids, so at() cannot throw here.
        for (const auto& property : parameters.getDynamicObject()->getProperties())
        {
            const auto name = property.name.toString();
            unit.parameters.push_back ({ids.at (name), readBytes (property.value, where + ".parameters." + name)});
        }
    }

    /** A byte, or a list of bytes (the receiver's gain is two: mode, level). */
    std::vector<juce::uint8> readBytes (const juce::var& value, const juce::String& where)
    {
        // A single value is wrapped in a one-item list so both forms share the loop: 7 gives {7},
        // [1, 40] gives {1, 40}.
        const juce::Array<juce::var> single{value};
        const auto& items = value.isArray() ? *value.getArray() : single;
        std::vector<juce::uint8> bytes;

        for (const auto& item : items)
        {
            if (const auto byte = getWholeNumber (item, 0, 255))
                bytes.push_back ((juce::uint8) *byte);
            else
                fail (where, "expected a byte (0 to 255) or a list of bytes");
        }

        // An empty list gives no bytes and fails; a bad item is left out and fails too.
        if (bytes.empty())
            fail (where, "expected at least one byte");

        return bytes;
    }

    void readDrive (const juce::var& object, Scenario::Unit& unit, const juce::String& where)
    {
        if (!object.hasProperty ("drive"))
            return;

        // The drive's volume serial is the unit's serial number read as hexadecimal.
        if (unit.kind != Vel2::DeviceKind::Transmitter)
            fail (where + ".drive", "only a transmitter has a drive");
        else if (unit.serialNumber.length() > 8 || !unit.serialNumber.containsOnly ("0123456789ABCDEF"))
            fail (where + ".serial", "a transmitter with a drive needs 1 to 8 upper-case hexadecimal digits");

        // A drive value that is not a list records an error and gives an empty drive; an empty
        // list also gives an empty drive, which still counts as having one.
        const auto& recordings = readList (object, "drive", where);
        unit.drive.emplace();
        // Without a drive key these two are allowed but never read, so they keep 0.
        readNumber (object, "driveDelayMs", unit.driveDelayMs, 0, maxTimeMs, where);
        readNumber (object, "switchAwayMs", unit.switchAwayMs, 0, maxTimeMs, where);

        for (int i = 0; i < recordings.size(); ++i)
            unit.drive->push_back (
                readRecording (recordings.getReference (i), i, where + ".drive[" + juce::String (i) + "]"));
    }

    Scenario::Recording readRecording (const juce::var& object, int index, const juce::String& where)
    {
        Scenario::Recording recording;

        // A recording that is not an object, or has an unknown key, is still added with its
        // defaults.
        if (!expectObject (object, {"file", "seconds", "compressed", "markers", "created"}, where))
            return recording;

        // A default name numbers the recordings from 1 by position: the third one without a file
        // key is REC00003.UGG.
        recording.fileName = object.getProperty ("file", juce::String::formatted ("REC%05d.UGG", index + 1)).toString();

        // The name must keep the REC prefix and the .UGG suffix and have no path separator, so it
        // stays a single file name.
        if (!recording.fileName.startsWith ("REC") || !recording.fileName.endsWith (".UGG") ||
            recording.fileName.containsAnyOf ("/\\"))
            fail (where + ".file", "expected a file name such as \"REC00001.UGG\"");

        const auto seconds = object["seconds"];

        // The length may be fractional; the markers below only use its whole seconds.
        if (isNumber (seconds) && (double) seconds > 0.0 && (double) seconds <= 3600.0)
            recording.contents.seconds = (double) seconds;
        else
            fail (where + ".seconds", "expected a length in seconds, above 0 and at most 3600");

        readBool (object, "compressed", recording.contents.compressed, where);
        readCreated (object, recording, where);
        readMarkers (object, recording, where);
        return recording;
    }

    void readCreated (const juce::var& object, Scenario::Recording& recording, const juce::String& where)
    {
        if (!object.hasProperty ("created"))
            return;

        recording.createdMs = juce::Time::fromISO8601 (object["created"].toString()).toMilliseconds();

        // A time at or before 1970, 0 among them, is rejected, which also keeps 0's meaning of
        // "when it is written" out of the file.
        if (recording.createdMs <= 0)
            fail (where + ".created", "expected a time such as \"2024-03-14T10:15:00Z\"");
    }

    void readMarkers (const juce::var& object, Scenario::Recording& recording, const juce::String& where)
    {
        // Truncated: a recording of 90.7 seconds takes markers from 1 to 90, and one under a
        // second takes none.
        const auto wholeSeconds = (int) recording.contents.seconds;

        for (const auto& marker : readList (object, "markers", where))
        {
            if (const auto second = getWholeNumber (marker, 1, wholeSeconds))
                recording.contents.markerSeconds.push_back ((int) *second);
            else
                fail (where + ".markers", "expected whole seconds from 1 to " + juce::String (wholeSeconds));
        }
    }

    void readAction (const juce::var& object, const juce::String& where)
    {
        if (object.getDynamicObject() == nullptr)
        {
            fail (where, "expected an object");
            return;
        }

        // The other keys belong to the action, which checks them when it runs.
        Scenario::Action action{-1, object["action"].toString(), object};
        // atMs starts at -1, so a missing at key, which readNumber leaves alone, is caught below;
        // a bad value also stays -1.
        readNumber (object, "at", action.atMs, 0, maxTimeMs, where);

        if (action.atMs < 0)
            fail (where + ".at", "expected the time in milliseconds after the start");

        if (!object["action"].isString() || action.name.isEmpty())
            fail (where + ".action", "expected the name of an action");

        addAction (action);
    }

    Scenario& scenario;
    juce::String error;
};
} // namespace

juce::Result Scenario::parse (const juce::String& json, Scenario& scenario)
{
    juce::var root;
    const auto parsed = juce::JSON::parse (json, root);

    if (parsed.failed())
        return juce::Result::fail ("not JSON: " + parsed.getErrorMessage());

    // A JSON syntax error returns before this and leaves the target untouched; otherwise it is
    // reset so a reused Scenario carries nothing over.
    scenario = {};
    return Reader (scenario).read (root);
}

juce::Result Scenario::load (const juce::File& file, Scenario& scenario)
{
    if (!file.existsAsFile())
        return juce::Result::fail ("no such file: " + file.getFullPathName());

    const auto result = parse (file.loadFileAsString(), scenario);
    // The file's name is added only on failure, so the message says which file.
    return result.wasOk() ? result : juce::Result::fail (file.getFileName() + ": " + result.getErrorMessage());
}

std::optional<ApplicationSettings::AppearanceType> Scenario::parseAppearance (const juce::var& value)
{
    using AppearanceType = ApplicationSettings::AppearanceType;
    static const std::map<juce::String, AppearanceType> names{
        {"auto", AppearanceType::Auto}, {"light", AppearanceType::Light}, {"dark", AppearanceType::Dark}};

    // Only a string is looked up; any other var gives nothing.
    const auto found = value.isString() ? names.find (value.toString()) : names.end();
    return found != names.end() ? std::optional (found->second) : std::nullopt;
}

std::optional<bool> Scenario::parseDesktop (const juce::var& value)
{
    // Comparing vars matches only these exact strings: "dark" gives true, "light" false.
    if (value == juce::var ("dark") || value == juce::var ("light"))
        return value == juce::var ("dark");

    return std::nullopt;
}

std::optional<juce::uint8> Scenario::findParameterId (const juce::String& name)
{
    static const std::map<juce::String, juce::uint8> shared{
        {"battery", Vel2::Param::battery}, {"clock", Vel2::Param::clock}, {"name", Vel2::Param::name}};

    // The shared names come first, then the receiver's, so markerButton, in both kinds' tables,
    // resolves to the receiver's id.
    for (const auto* ids :
         {&shared, &getParameterIds (Vel2::DeviceKind::Receiver), &getParameterIds (Vel2::DeviceKind::Transmitter)})
        if (const auto found = ids->find (name); found != ids->end())
            return found->second;

    return std::nullopt;
}

const Scenario::Unit* Scenario::findUnit (const juce::String& serialNumber) const
{
    // Serials are compared exactly, case included, so "ab12" does not find "AB12".
    const auto found =
        std::find_if (units.begin(), units.end(), [&] (const Unit& unit) { return unit.serialNumber == serialNumber; });
    return found != units.end() ? &*found : nullptr;
}
