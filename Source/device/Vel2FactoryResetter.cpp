/*
 * Builds the fixed factory-setting lists and sends the chosen one as a Vel2Job. Start waits for
 * the unit, picks the list by kind and holds the unit open. SendCommands then sends one command
 * per step, posts the fraction sent to progress, and sets Done after the last. A failed write or
 * an unacknowledged command sets Failed, and so does the 8000 ms limit before any command.
 * Parameter commands fill the whole 27-byte parameter report; report-1 commands come from
 * Vel2::makeCommand.
 */
#include "device/Vel2FactoryResetter.h"

#include "device/Vel2Rx.h"
#include "device/Vel2Tx.h"

#include <algorithm>
#include <initializer_list>

namespace
{
using Command = Vel2FactoryResetter::Command;

/** A parameter write: [id, set, value], zero-filled to the whole parameter payload. */
Command parameter (juce::uint8 id, std::initializer_list<juce::uint8> value)
{
    Command command;
    command.reportId = Vel2::parameterReportId;
    command.length = (juce::uint8) Vel2::parameterReportSize;
    command.payload[0] = id;
    command.payload[1] = Vel2::setRequest;
    // The value lands at payload offset 2, after id and the set byte; the remaining bytes keep
    // their zero.
    std::copy (value.begin(), value.end(), command.payload + 2);
    command.expectReply = true;
    return command;
}

/** A text parameter that the unit takes as unset: 24 bytes 0xFF, then a zero. */
Command unsetText (juce::uint8 id)
{
    auto command = parameter (id, {});
    // Bytes 2 to 25 become 0xFF and byte 26 stays zero, so the 25-byte value ends in a zero.
    std::fill_n (command.payload + 2, Vel2::maxValueSize - 1, (juce::uint8) 0xFF);
    return command;
}

/** Whether the unit acknowledges a command. */
enum class Reply
{
    None,
    Acknowledged
};

/** A report-1 command, made as every report-1 command is. */
Command reportOneCommand (juce::uint8 letter, Reply reply)
{
    Command command;
    command.reportId = Vel2::commandReportId;
    command.length = (juce::uint8) Vel2::commandSize;
    const auto report = Vel2::makeCommand (letter);
    std::copy (report.begin(), report.end(), command.payload);
    // Only acknowledged commands go through exchange in sendNextCommand; the others are only
    // written.
    command.expectReply = reply == Reply::Acknowledged;
    return command;
}
} // namespace

std::vector<Command> Vel2FactoryResetter::makeReceiverCommands()
{
    using Param = Vel2Rx::Param;
    // Seven commands, so progress steps by 1/7; the reboot is only written, as the restarting unit
    // is not waited for.
    return {unsetText (Param::name),
            parameter (Param::backlight, {1}),
            parameter (Param::outputGain, {(juce::uint8) Vel2::OutputGainMode::Fine, 6}),
            parameter (Param::mergedOutput, {0}),
            parameter (Param::safetyChannel, {0}),
            parameter (Param::markerButton, {0}),
            reportOneCommand (Vel2::Command::reboot, Reply::None)};
}

std::vector<Command> Vel2FactoryResetter::makeTransmitterCommands()
{
    using Param = Vel2Tx::Param;
    // Eleven commands, so progress steps by 1/11; the final format must be acknowledged within the
    // reply wait.
    return {unsetText (Param::name),
            parameter (Param::buttonNone, {0}),
            parameter (Param::recording, {0}),
            parameter (Param::uncompressedRecording, {1}),
            parameter (Param::factoryFlag, {1}),
            parameter (Param::markerButton, {1}),
            unsetText (Param::factoryText),
            parameter (Param::ledsBrightness, {(juce::uint8) Vel2::LEDsBrightnessType::Bright}),
            parameter (Param::alwaysRecord, {0}),
            parameter (Param::padOff, {1}),
            reportOneCommand (Vel2::Command::format, Reply::Acknowledged)};
}

Vel2FactoryResetter::Vel2FactoryResetter (HidDevices& hidDevices,
                                          juce::TimeSliceThread& backgroundThread,
                                          MillisecondClock& clockToUse)
    : Vel2Job (hidDevices, backgroundThread, clockToUse), receiverCommands (makeReceiverCommands()),
      transmitterCommands (makeTransmitterCommands())
{
}

Vel2FactoryResetter::~Vel2FactoryResetter()
{
    leaveThread();
}

void Vel2FactoryResetter::start()
{
    progress.set (0.0);
    // progress goes back to 0 before the job starts, so a listener never sees the previous run's
    // fraction.
    begin (State::Start);
}

bool Vel2FactoryResetter::isOverTime (State)
{
    // Tested before each command: one still due after the limit is not sent.
    return hasRunFor (timeLimitMs);
}

void Vel2FactoryResetter::step (State current)
{
    if (current == State::Start)
        startOnUnit();
    else if (current == State::SendCommands)
        sendNextCommand();
}

void Vel2FactoryResetter::startOnUnit()
{
    // An absent unit is waited for (until the limit); its kind decides the list once it is here.
    if (!hid.getDeviceInfo (getUnitId()).has_value())
        return;

    switch (Vel2::getDeviceKind (hid, getUnitId()))
    {
        case Vel2::DeviceKind::Receiver:
            commands = &receiverCommands;
            break;
        case Vel2::DeviceKind::Transmitter:
            commands = &transmitterCommands;
            break;
        case Vel2::DeviceKind::None:
            // The list is never touched, so commands may still be null; Failed ends the job before
            // SendCommands can read it.
            setState (State::Failed); // neither list is meant for this unit
            return;
    }

    index = 0;
    // The unit stays open across all the commands until complete releases it.
    holdUnitOpen();
    setState (State::SendCommands);
}

void Vel2FactoryResetter::sendNextCommand()
{
    // commands is set and index is below size here: SendCommands follows a list choice, and Done
    // is set as index reaches the end.
    const auto& command = (*commands)[index];
    juce::uint8 reply[Vel2::parameterReportSize] = {};
    // The 27-byte reply buffer fits the reply of either report length.
    const bool ok =
        command.expectReply
            ? Vel2::exchange (
                  hid, getUnitId(), command.reportId, command.payload, reply, command.length, replyTimeoutMs)
            : hid.writeReport (getUnitId(), command.reportId, command.payload, command.length);

    if (!ok)
    {
        setState (State::Failed);
        return;
    }

    ++index;
    // After the third receiver command the fraction is 3/7, about 0.43; the post reaches progress
    // on the message thread.
    const auto fraction = (double) index / (double) commands->size();
    post ([this, fraction] { progress.set (fraction); });

    // Done is only set here; the next time slice completes the job without a time-limit check, as
    // Done is not a working state.
    if (index == commands->size())
        setState (State::Done);
}
