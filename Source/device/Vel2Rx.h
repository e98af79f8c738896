#pragma once

#include "device/Vel2.h"

/**
    A receiver: its backlight, output gain (coarse steps or fine steps), merged or split output
    and safety channel. Its poll reads, besides battery and clock, the backlight, the output mode
    and the gain, and applies them without writing them back.
*/
class Vel2Rx : public Vel2
{
public:
    /** The receiver's parameter ids, besides those of every unit. */
    struct Param : Vel2::Param
    {
        static constexpr juce::uint8 backlight = 4;
        static constexpr juce::uint8 outputGain = 5; // two bytes: mode, level
        static constexpr juce::uint8 mergedOutput = 6;
        static constexpr juce::uint8 safetyChannel = 7;
    };

    /** The coarse step nearest to a fine step. */
    static OutputCoarseGain fineToCoarseGain (OutputFineGain fine);

    /** The fine step that stands for a coarse step. */
    static OutputFineGain coarseToFineGain (OutputCoarseGain coarse);

    explicit Vel2Rx (HidDevices& hid);
    ~Vel2Rx() override;

    /** Battery and clock, then backlight, output mode and gain. */
    bool poll() override;

    /** Everything the base reads, then the safety channel. */
    void refresh() override;

    Property<juce::uint8> backlight{0};
    Property<OutputGainMode> outputGainMode{OutputGainMode::Coarse};
    Property<OutputCoarseGain> outputCoarseGain{OutputCoarseGain::Low};
    Property<OutputFineGain> outputFineGain{OutputFineGain::Highest};
    Property<juce::uint8> mergedOutput{0};
    Property<juce::uint8> safetyChannel{0};

private:
    void outputGainModeChanged (OutputGainMode mode);
    void sendGain (OutputGainMode mode, int level);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2Rx)
};
