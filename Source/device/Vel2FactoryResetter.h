#pragma once

#include "device/Vel2.h"
#include "device/Vel2Job.h"

#include <vector>

/** The factory resetter's states. */
enum class Vel2FactoryResetterState : int
{
    Idle = 0,
    Start = 1,
    SendCommands = 2,
    Failed = 3,
    Done = 4
};

/**
    Writes the factory settings into a receiver or a transmitter: a fixed list of commands for
    the unit's kind, one per 500 ms step on the background thread, each acknowledged by the unit
    (except the receiver's closing reboot). A transmitter's list ends by formatting its storage.
    The whole reset must end within 8000 ms of the start; progress tells the fraction sent.
*/
class Vel2FactoryResetter : public Vel2Job<Vel2FactoryResetterState>
{
public:
    using State = Vel2FactoryResetterState;

    /** One report of a reset. */
    struct Command
    {
        juce::uint8 reportId = 0;
        juce::uint8 length = 0;
        juce::uint8 payload[Vel2::parameterReportSize] = {};
        bool expectReply = false;
    };

    static constexpr juce::uint32 timeLimitMs = 8000;
    static constexpr juce::uint32 replyTimeoutMs = 2000;

    /** The factory settings of a receiver, ending with a reboot. */
    static std::vector<Command> makeReceiverCommands();

    /** The factory settings of a transmitter, ending with a format of its storage. */
    static std::vector<Command> makeTransmitterCommands();

    Vel2FactoryResetter (HidDevices& hid,
                         juce::TimeSliceThread& thread,
                         MillisecondClock& clock = MillisecondClock::system());
    ~Vel2FactoryResetter() override;

    /** Resets the unit named by hidId; `finished` fires on the message thread. */
    void start();

    /** The fraction of the commands the unit took, 0 to 1 (message thread). */
    Property<double> progress{0.0};

private:
    bool isOverTime (State current) override;
    void step (State current) override; // background thread only
    void startOnUnit();
    void sendNextCommand();

    const std::vector<Command> receiverCommands;
    const std::vector<Command> transmitterCommands;
    const std::vector<Command>* commands = nullptr; // the list of the unit's kind, chosen when work starts
    std::size_t index = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2FactoryResetter)
};
