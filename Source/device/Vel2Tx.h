#pragma once

#include "device/Vel2.h"

/**
    A transmitter: its internal recording (on, uncompressed, always or as back-up), LED
    brightness, output pad, button function, and the pulse the user triggers from its tile.
    Every change of these is written to the unit, also when a refresh brought it. While
    always-record is on, the unit is kept recording, uncompressed.
*/
class Vel2Tx : public Vel2
{
public:
    /** The transmitter's parameter ids, besides those of every unit. */
    struct Param : Vel2::Param
    {
        static constexpr juce::uint8 buttonNone = 4;
        static constexpr juce::uint8 recording = 5;
        static constexpr juce::uint8 uncompressedRecording = 6;
        static constexpr juce::uint8 pulse = 7;
        static constexpr juce::uint8 factoryFlag = 8;  // written only by a factory reset
        static constexpr juce::uint8 factoryText = 11; // 25 bytes, written only by a factory reset
        static constexpr juce::uint8 ledsBrightness = 12;
        static constexpr juce::uint8 alwaysRecord = 13;
        static constexpr juce::uint8 padOff = 14;
    };

    explicit Vel2Tx (HidDevices& hid);
    ~Vel2Tx() override;

    /** Everything the base reads, then the button, recording, LED and pad settings. */
    void refresh() override;

    /** One-byte reads and writes of the transmitter's settings; true when the unit answered. */
    virtual bool getButtonNone (juce::uint8& value);
    virtual bool setButtonNone (juce::uint8 value);
    virtual bool getRecording (juce::uint8& value);
    virtual bool setRecording (juce::uint8 value);
    virtual bool getUncompressedRecording (juce::uint8& value);
    virtual bool setUncompressedRecording (juce::uint8 value);
    virtual bool getAlwaysRecord (juce::uint8& value);
    virtual bool setAlwaysRecord (juce::uint8 value);
    virtual bool getLedsBrightness (juce::uint8& value);
    virtual bool setLedsBrightness (juce::uint8 value);
    virtual bool getPadOff (juce::uint8& value);
    virtual bool setPadOff (juce::uint8 value);
    virtual bool setPulse (juce::uint8 value);

    Property<bool> pulse{false};
    Property<juce::uint8> buttonNone{0};
    Property<juce::uint8> recording{1};
    Property<juce::uint8> uncompressedRecording{0};
    Property<juce::uint8> alwaysRecord{1};
    Property<LEDsBrightnessType> ledsBrightness{LEDsBrightnessType::Bright};
    Property<juce::uint8> padOff{0};

private:
    /** While always-record is on, recording and uncompressed recording are held at 1. */
    void enforceAlwaysRecord();

    bool enforcing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2Tx)
};
