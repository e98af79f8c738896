#pragma once

#include "device/Vel2Job.h"

/** The formatter's states. */
enum class Vel2DiskFormatterState : int
{
    Idle = 0,
    CheckDevice = 1,
    Format = 2,
    WaitForDevice = 3,
    Failed = 4,
    Done = 5
};

/**
    Erases a transmitter's recordings storage: checks that the unit is a present transmitter,
    sends the format command and waits for its acknowledgement, then waits for the unit to be
    present again (it may leave USB while it formats). One step every 500 ms on the background
    thread; the unit must answer and be back within 4000 ms of the start.
*/
class Vel2DiskFormatter : public Vel2Job<Vel2DiskFormatterState>
{
public:
    using State = Vel2DiskFormatterState;

    static constexpr juce::uint32 timeLimitMs = 4000;

    Vel2DiskFormatter (HidDevices& hid,
                       juce::TimeSliceThread& thread,
                       MillisecondClock& clock = MillisecondClock::system());
    ~Vel2DiskFormatter() override;

    /** Formats the storage of the unit named by hidId; `finished` fires on the message thread. */
    void start();

private:
    bool isOverTime (State current) override;
    void step (State current) override; // background thread only
    bool isTransmitterPresent() const;
    bool sendFormatCommand();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2DiskFormatter)
};
