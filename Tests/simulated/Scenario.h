#pragma once

#include "app/ApplicationSettings.h"
#include "device/Vel2.h"
#include "support/fixtures/DriveRecording.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/**
    What the simulated program shows, read from a JSON file: the units with their settings, a
    transmitter's drive with the recordings to write on it, the appearance kept in the settings
    before the program starts, and actions at given times after the start (plugging and
    unplugging units among them). The format is described in README.md, "Looking at the screens".
*/
struct Scenario
{
    /** One recording on a transmitter's drive. */
    struct Recording
    {
        juce::String fileName;
        DriveRecording contents;
        /** When the file was made, in milliseconds since 1970 (UTC); 0: when it is written. */
        juce::int64 createdMs = 0;
    };

    /** A parameter as the unit keeps it: its id and value bytes. */
    struct Parameter
    {
        juce::uint8 id = 0;
        std::vector<juce::uint8> value;

        bool operator== (const Parameter& other) const { return id == other.id && value == other.value; }
    };

    struct Unit
    {
        Vel2::DeviceKind kind = Vel2::DeviceKind::Receiver;
        juce::String serialNumber;
        /** The USB release number that carries the firmware version: 0x0168 is 1.6.8. */
        juce::uint16 releaseNumber = 0x0168;
        /** Values the unit starts with, its name and battery among them; the others keep the simulator's. */
        std::vector<Parameter> parameters;
        /** A transmitter's drive; a unit without one never shows a drive. */
        std::optional<std::vector<Recording>> drive;
        /** How long the drive takes to show up once the unit is asked for it. */
        int driveDelayMs = 0;
        /** How long the unit is away from USB when it switches to showing its drive, as a real one re-enumerates. */
        int switchAwayMs = 0;
        /** Unplugged at the start when a plug action for it comes later. */
        bool pluggedAtStart = true;
    };

    /** Something the program does at a time after the start: a name and the JSON object that asked for it. */
    struct Action
    {
        int atMs = 0;
        juce::String name;
        juce::var arguments;
    };

    std::vector<Unit> units;
    std::optional<ApplicationSettings::AppearanceType> appearance;
    /** In the order of their times (plugging and unplugging of the units included), the file's order within a time. */
    std::vector<Action> actions;
    /** How long the screen settles after the last action before it is taken. */
    int settleMs = 1000;
    /** False: the computer has no audio output device at all. */
    bool hasAudioDevice = true;
    /** The desktop asks programs for dark windows (which the automatic appearance follows). */
    bool desktopDark = false;
    /** How many times faster than real time the device link's clock runs (firmware updates' waits). */
    int deviceClockSpeed = 1;

    /** Reads a scenario from JSON text; the error names what is wrong and where. */
    static juce::Result parse (const juce::String& json, Scenario& scenario);

    /** Reads a scenario file. */
    static juce::Result load (const juce::File& file, Scenario& scenario);

    /** "auto", "light" or "dark"; nothing for any other value. */
    static std::optional<ApplicationSettings::AppearanceType> parseAppearance (const juce::var& value);

    /** "dark" (true) or "light" (false), the desktop's choice; nothing for any other value. */
    static std::optional<bool> parseDesktop (const juce::var& value);

    /** The id of a unit's parameter by the name a scenario gives it ("backlight", "name", "clock"); nothing for an
        unknown name. */
    static std::optional<juce::uint8> findParameterId (const juce::String& name);

    /** The unit with this serial number, or null. */
    const Unit* findUnit (const juce::String& serialNumber) const;
};
