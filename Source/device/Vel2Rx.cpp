/*
 * Links a receiver's Properties to its unit parameters. The constructor connects each Property's
 * changed signal to a write of its parameter; several handlers skip the write while echoSuppress
 * is set. poll reads backlight, merged output and the two-byte gain (mode, level). It then posts a
 * callback that sets each Property unless that parameter was written since the poll. Changing the
 * gain mode carries the level across with fineToCoarseGain or coarseToFineGain, so the new mode's
 * gain is sent as well.
 */
#include "device/Vel2Rx.h"

Vel2::OutputCoarseGain Vel2Rx::fineToCoarseGain (OutputFineGain fine)
{
    // Fine steps 3 to 6 map to Mid and 7 to 10 to High. Every other step, below 3 or above 10,
    // maps to Low.
    const auto step = (int) fine;

    if (step >= 3 && step <= 6)
        return OutputCoarseGain::Mid;

    if (step >= 7 && step <= 10)
        return OutputCoarseGain::High;

    return OutputCoarseGain::Low;
}

Vel2::OutputFineGain Vel2Rx::coarseToFineGain (OutputCoarseGain coarse)
{
    // Each coarse step maps to the top fine step of its range (2, 6, 10), so coarse to fine to
    // coarse gives back the same step.
    switch (coarse)
    {
        case OutputCoarseGain::Low:
            return OutputFineGain (2);
        case OutputCoarseGain::Mid:
            return OutputFineGain (6);
        case OutputCoarseGain::High:
            return OutputFineGain (10);
    }

    // Reached only for a value outside the three enumerators; such a value gives fine step 0.
    return OutputFineGain (0);
}

Vel2Rx::Vel2Rx (HidDevices& hidDevices) : Vel2 (hidDevices)
{
    backlight.changed.connect (
        [this] (juce::uint8 on)
        {
            if (!echoSuppress)
                setByte (Param::backlight, on);
        });
    mergedOutput.changed.connect (
        [this] (juce::uint8 merged)
        {
            if (!echoSuppress)
                setByte (Param::mergedOutput, merged);
        });
    // Unlike the backlight and merged-output handlers, this one has no echoSuppress check, so the
    // value refresh reads is also written back to the unit.
    safetyChannel.changed.connect ([this] (juce::uint8 on) { setByte (Param::safetyChannel, on); });
    // A mode change does not send a gain itself; outputGainModeChanged force-sets the new mode's
    // gain, and that gain's handler sends it.
    outputGainMode.changed.connectMethod (this, &Vel2Rx::outputGainModeChanged);
    outputCoarseGain.changed.connect (
        [this] (OutputCoarseGain coarse)
        {
            // Only the gain of the active mode is sent; a change to the other mode's gain stays
            // local.
            if (outputGainMode.get() == OutputGainMode::Coarse && !echoSuppress)
                sendGain (OutputGainMode::Coarse, (int) coarse);
        });
    outputFineGain.changed.connect (
        [this] (OutputFineGain fine)
        {
            if (outputGainMode.get() == OutputGainMode::Fine && !echoSuppress)
                sendGain (OutputGainMode::Fine, (int) fine);
        });
}

Vel2Rx::~Vel2Rx()
{
    stopTimer(); // a poll under way still reaches this class's Properties
}

bool Vel2Rx::poll()
{
    if (!Vel2::poll())
        return false;

    // All three reads are attempted before any result is checked.
    juce::uint8 light = 0, merged = 0;
    juce::uint8 gain[2] = {};
    const bool lightRead = getByte (Param::backlight, light);
    const bool mergedRead = getByte (Param::mergedOutput, merged);
    const bool gainRead = getParameter (Param::outputGain, gain, 2);

    // If any read fails, none of the three values is applied and the poll reports failure.
    if (!(lightRead && mergedRead && gainRead))
        return false;

    // The values are captured by value, so the callback does not depend on this function's locals.
    postPolledValues (
        [this, light, merged, mode = gain[0], level = gain[1]]
        {
            // Skips a parameter written since the poll, so a stale read cannot undo the user's
            // newer value.
            if (!isWrittenSincePoll (Param::backlight))
                backlight.set (light);

            if (!isWrittenSincePoll (Param::mergedOutput))
                mergedOutput.set (merged);

            if (isWrittenSincePoll (Param::outputGain))
                return;

            // The mode is set before the level, so any conversion its handler makes is then
            // replaced by the level the unit reported for that mode.
            outputGainMode.set (OutputGainMode (mode));

            // A mode byte other than Coarse or Fine sets no level.
            if (outputGainMode.get() == OutputGainMode::Coarse)
                outputCoarseGain.set (OutputCoarseGain (level));
            else if (outputGainMode.get() == OutputGainMode::Fine)
                outputFineGain.set (OutputFineGain (level));
        });
    return true;
}

void Vel2Rx::refresh()
{
    // With no unit known, nothing is read.
    if (getKind() == DeviceKind::None)
        return;

    Vel2::refresh();

    juce::uint8 on = 0;

    // If the read fails, the Property keeps its value.
    if (getByte (Param::safetyChannel, on))
        safetyChannel.set (on);
}

// Example: switching to Fine while coarse is Mid force-sets fine step 6.
void Vel2Rx::outputGainModeChanged (OutputGainMode mode)
{
    // The gain of the new mode is sent (unless a poll applies it) even when its value is unchanged.
    if (mode == OutputGainMode::Fine)
        outputFineGain.forceSet (coarseToFineGain (outputCoarseGain.get()));
    else if (mode == OutputGainMode::Coarse)
        outputCoarseGain.forceSet (fineToCoarseGain (outputFineGain.get()));
}

void Vel2Rx::sendGain (OutputGainMode mode, int level)
{
    // Wire layout of the gain parameter: mode byte first, then level.
    const juce::uint8 value[2] = {(juce::uint8) mode, (juce::uint8) level};
    setParameter (Param::outputGain, value, 2);
}
