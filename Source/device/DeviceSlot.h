#pragma once

#include "device/FirmwareVersion.h"
#include "device/Property.h"
#include "device/Vel2.h"

#include <memory>

/** The state of a transmitter's storage request. */
enum class MassStorageState : int
{
    Unmounted = 0, // not wanted
    Mounted = 1,   // wanted, or shown and found
    Error = 2      // the request failed or no volume appeared in time
};

/**
    One connected unit as the user interface sees it. The session binds these Properties to the
    device object's, so that the interface never talks to a device object. A slot is free exactly
    when hidId is -1; its Properties keep their last values after the unit left.
*/
struct DeviceSlot
{
    DeviceSlot() = default;
    DeviceSlot (const DeviceSlot&) = delete;
    DeviceSlot& operator= (const DeviceSlot&) = delete;

    Property<bool> present{false};
    /** True while the session has let the unit go for a job or for its drive: writes to the slot
        cannot reach it then, and its own values come back when the session takes it again. */
    Property<bool> away{false};
    Property<juce::String> name;
    Property<Vel2::DeviceKind> type{Vel2::DeviceKind::None};
    Property<juce::uint8> battery{0};
    Property<juce::uint32> clock{0};
    Property<juce::uint8> backlight{0};
    Property<Vel2::OutputGainMode> outputGainMode{Vel2::OutputGainMode::Coarse};
    Property<Vel2::OutputCoarseGain> outputCoarseGain{Vel2::OutputCoarseGain::Low};
    Property<Vel2::OutputFineGain> outputFineGain{Vel2::OutputFineGain::Lowest};
    Property<juce::uint8> mergedOutput{0};
    Property<juce::uint8> safetyChannel{0};
    Property<juce::uint8> recording{0};
    Property<juce::uint8> uncompressedRecording{0};
    Property<juce::uint8> markerButton{0};
    Property<Vel2::LEDsBrightnessType> ledsBrightness{Vel2::LEDsBrightnessType::Bright};
    Property<juce::uint8> alwaysRecord{1};
    Property<juce::uint8> padOff{0};
    Property<bool> pulse{false};
    Property<juce::uint8> buttonNone{0};
    Property<MassStorageState> massStorageState{MassStorageState::Unmounted};
    Property<juce::String> drivePath;

    int hidId = -1;
    juce::String serialNumber;
    FirmwareVersion version;
    std::unique_ptr<Vel2> device;
};
