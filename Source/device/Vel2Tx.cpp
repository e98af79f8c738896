/*
 * Links each transmitter Property to a one-byte write of its parameter, and refresh reads those
 * parameters back into the Properties. No handler checks an echo flag, so values that refresh sets
 * are written to the unit again. Changes to recording, uncompressed recording or always-record
 * each run enforceAlwaysRecord. While always-record is nonzero, it holds the other two at 1 and
 * guards itself against re-entry.
 */
#include "device/Vel2Tx.h"

Vel2Tx::Vel2Tx (HidDevices& hidDevices) : Vel2 (hidDevices)
{
    // The bool pulse goes to the unit as 1 or 0.
    pulse.changed.connect ([this] (bool on) { setPulse (on ? 1 : 0); });
    buttonNone.changed.connect ([this] (juce::uint8 value) { setButtonNone (value); });
    recording.changed.connect (
        [this] (juce::uint8 value)
        {
            setRecording (value);
            // Runs after the write. Turning recording off while always-record is on sets it back
            // to 1, and that change is written too.
            enforceAlwaysRecord();
        });
    uncompressedRecording.changed.connect (
        [this] (juce::uint8 value)
        {
            setUncompressedRecording (value);
            enforceAlwaysRecord();
        });
    alwaysRecord.changed.connect (
        [this] (juce::uint8 value)
        {
            setAlwaysRecord (value);
            enforceAlwaysRecord();
        });
    ledsBrightness.changed.connect ([this] (LEDsBrightnessType value) { setLedsBrightness ((juce::uint8) value); });
    padOff.changed.connect ([this] (juce::uint8 value) { setPadOff (value); });
}

Vel2Tx::~Vel2Tx()
{
    stopTimer(); // as the base does, before this class's Properties go
}

void Vel2Tx::refresh()
{
    // With no unit known, nothing is read.
    if (getKind() == DeviceKind::None)
        return;

    Vel2::refresh();

    juce::uint8 value = 0;

    // value is reused for several reads; each Property is set only when its own read succeeded.
    if (getButtonNone (value))
        buttonNone.set (value);

    juce::uint8 always = 0, on = 0;

    // Both values must read before either is set. Always-record is set first, so recording's
    // handler enforces against the new value. The explicit call then holds recording at 1 even
    // when neither set fired a handler.
    if (getAlwaysRecord (always) && getRecording (on))
    {
        alwaysRecord.set (always);
        recording.set (on);
        enforceAlwaysRecord();
    }

    if (getUncompressedRecording (value))
        uncompressedRecording.set (value);

    if (getLedsBrightness (value))
        ledsBrightness.set (LEDsBrightnessType (value));

    if (getPadOff (value))
        padOff.set (value);
}

void Vel2Tx::enforceAlwaysRecord()
{
    // The sets below fire handlers that call back into this function; the enforcing flag ends that
    // recursion. A zero always-record leaves both settings alone.
    if (enforcing || alwaysRecord.get() == 0)
        return;

    // The guard restores enforcing when the function returns.
    const juce::ScopedValueSetter<bool> guard (enforcing, true);
    // Each set goes through its handler, which writes the unit.
    recording.set (1);
    uncompressedRecording.set (1);
}

// clang-format off
bool Vel2Tx::getButtonNone (juce::uint8& value)            { return getByte (Param::buttonNone, value); }
bool Vel2Tx::setButtonNone (juce::uint8 value)             { return setByte (Param::buttonNone, value); }
bool Vel2Tx::getRecording (juce::uint8& value)             { return getByte (Param::recording, value); }
bool Vel2Tx::setRecording (juce::uint8 value)              { return setByte (Param::recording, value); }
bool Vel2Tx::getUncompressedRecording (juce::uint8& value) { return getByte (Param::uncompressedRecording, value); }
bool Vel2Tx::setUncompressedRecording (juce::uint8 value)  { return setByte (Param::uncompressedRecording, value); }
bool Vel2Tx::getAlwaysRecord (juce::uint8& value)          { return getByte (Param::alwaysRecord, value); }
bool Vel2Tx::setAlwaysRecord (juce::uint8 value)           { return setByte (Param::alwaysRecord, value); }
bool Vel2Tx::getLedsBrightness (juce::uint8& value)        { return getByte (Param::ledsBrightness, value); }
bool Vel2Tx::setLedsBrightness (juce::uint8 value)         { return setByte (Param::ledsBrightness, value); }
bool Vel2Tx::getPadOff (juce::uint8& value)                { return getByte (Param::padOff, value); }
bool Vel2Tx::setPadOff (juce::uint8 value)                 { return setByte (Param::padOff, value); }
bool Vel2Tx::setPulse (juce::uint8 value)                  { return setByte (Param::pulse, value); }
// clang-format on
