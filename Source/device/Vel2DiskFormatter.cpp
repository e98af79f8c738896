/*
 * Runs a transmitter format as Vel2Job states: CheckDevice, then Format, then WaitForDevice until
 * the unit is present again, then Done, or Failed at any failed test. The base steps it on the
 * background thread and ends it. The unit is held open only while the format command waits for its
 * acknowledgement.
 */
#include "device/Vel2DiskFormatter.h"

#include "device/Vel2.h"

Vel2DiskFormatter::Vel2DiskFormatter (HidDevices& hidDevices,
                                      juce::TimeSliceThread& backgroundThread,
                                      MillisecondClock& clockToUse)
    : Vel2Job (hidDevices, backgroundThread, clockToUse)
{
}

Vel2DiskFormatter::~Vel2DiskFormatter()
{
    // leaveThread runs first, while the derived part is whole, as Vel2Job's destructor demands.
    leaveThread();
}

void Vel2DiskFormatter::start()
{
    begin (State::CheckDevice);
}

bool Vel2DiskFormatter::isOverTime (State current)
{
    // A unit that answered in time and is back at the first step after the limit is done.
    return hasRunFor (timeLimitMs) && !(current == State::WaitForDevice && isTransmitterPresent());
}

void Vel2DiskFormatter::step (State current)
{
    switch (current)
    {
        case State::CheckDevice:
            setState (isTransmitterPresent() ? State::Format : State::Failed);
            break;
        case State::Format:
            setState (sendFormatCommand() ? State::WaitForDevice : State::Failed);
            break;
        case State::WaitForDevice:
            // Absence is not a failure here; the step repeats until the unit is back or the limit
            // ends the job.
            if (isTransmitterPresent())
                setState (State::Done);
            break;
        case State::Idle:
        case State::Failed:
        case State::Done:
            break;
    }
}

bool Vel2DiskFormatter::isTransmitterPresent() const
{
    return Vel2::getDeviceKind (hid, getUnitId()) == Vel2::DeviceKind::Transmitter;
}

bool Vel2DiskFormatter::sendFormatCommand()
{
    holdUnitOpen();
    // The reply wait may take the whole limit, so the elapsed time is checked again below.
    const bool acknowledged = Vel2::sendCommand (hid, getUnitId(), Vel2::Command::format, timeLimitMs).has_value();
    releaseUnit();

    // An acknowledgement that comes after the limit is too late.
    return acknowledged && !hasRunFor (timeLimitMs);
}
