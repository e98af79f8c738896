/*
 * Drives the factory reset job against a simulated receiver and transmitter. It checks the exact
 * reports each unit receives, the progress fractions, the final state and what is left behind.
 * Each test builds a Resetter, calls rig.start() and then rig.run() or rig.step(), and only
 * afterwards reads the unit's written reports and the recorded progress. The expected lists below
 * are compared in order, so the job must send its commands in exactly that sequence. The failure
 * cases are an unanswered command, a unit missing at start and the overall time limit.
 */
#include "device/Vel2FactoryResetter.h"
#include "device/Vel2Rx.h"
#include "device/Vel2Tx.h"
#include "support/CaseName.h"
#include "support/simulator/SimulatedJobRig.h"

#include <gtest/gtest.h>

namespace
{
using State = Vel2FactoryResetter::State;
using States = std::vector<State>;
using Bytes = std::vector<juce::uint8>;

/** One report as the unit received it: its id and the command's bytes (the rest must be zero). */
struct Sent
{
    // Report id as written: 9 carries a 27-byte parameter command, and receivedReports reads any
    // other id as an 8-byte command.
    juce::uint8 reportId;
    Bytes bytes;

    // Lets EXPECT_EQ compare whole report lists; both the id and every kept byte must match.
    bool operator== (const Sent& other) const { return reportId == other.reportId && bytes == other.bytes; }
};

// Lets gtest print a mismatching report as its id and decimal bytes.
std::ostream& operator<< (std::ostream& out, const Sent& sent)
{
    out << "report " << (int) sent.reportId << " [";

    for (auto b : sent.bytes)
        out << (int) b << " ";

    return out << "]";
}

// Builds a text parameter left unset: the id, a zero, 24 bytes of 0xFF and a closing zero. That is
// 2 + 24 + 1 = 27 bytes, which fills a parameter report exactly.
Bytes unsetText (juce::uint8 id)
{
    Bytes bytes{id, 0};
    bytes.insert (bytes.end(), 24, 0xFF);
    bytes.push_back (0);
    return bytes;
}

// Zero-fills to the command length, so short literals such as {4, 0, 1} compare equal to the
// trimmed 27 or 8 bytes from receivedReports.
Bytes padded (Bytes bytes, std::size_t size)
{
    bytes.resize (size, 0);
    return bytes;
}

Sent parameter (Bytes bytes)
{
    return {9, padded (std::move (bytes), 27)};
}

// A one-letter command on report 1; for example, 'R' becomes 'R' followed by seven zeros.
Sent command (juce::uint8 letter)
{
    return {1, padded ({letter}, 8)};
}

// Seven reports for a receiver: six parameters, then the closing command. Each parameter's first
// byte is its id, which the silence test uses to mute one.
const std::vector<Sent> receiverFactoryReports{parameter (unsetText (3)),
                                               parameter ({4, 0, 1}),
                                               parameter ({5, 0, 1, 6}),
                                               parameter ({6, 0, 0}),
                                               parameter ({7, 0, 0}),
                                               parameter ({10, 0, 0}),
                                               command ('R')};

// Eleven reports for a transmitter. The timing tests below count positions in this list, so
// inserting a report shifts their expected counts.
const std::vector<Sent> transmitterFactoryReports{parameter (unsetText (3)),
                                                  parameter ({4, 0, 0}),
                                                  parameter ({5, 0, 0}),
                                                  parameter ({6, 0, 1}),
                                                  parameter ({8, 0, 1}),
                                                  parameter ({10, 0, 1}),
                                                  parameter (unsetText (11)),
                                                  parameter ({12, 0, 0xDF}),
                                                  parameter ({13, 0, 0}),
                                                  parameter ({14, 0, 1}),
                                                  command ('J')};

/** What the unit received, each report cut to its command's length; a non-zero byte beyond it fails the test. */
std::vector<Sent> receivedReports (const SimulatedUnit& unit)
{
    std::vector<Sent> reports;

    for (const auto& request : unit.getWrittenReports())
    {
        // Any id other than 9 is cut to 8 bytes; the (long) casts give the iterator offsets a
        // signed type.
        const std::size_t length = request.reportId == 9 ? 27 : 8;
        const auto& payload = request.payload;
        EXPECT_TRUE (std::all_of (payload.begin() + (long) length, payload.end(), [] (auto b) { return b == 0; }));
        reports.push_back ({request.reportId, Bytes (payload.begin(), payload.begin() + (long) length)});
    }

    return reports;
}

struct Resetter
{
    // The progress slot is connected before any test starts the job, so every fraction the job
    // emits is recorded in order.
    explicit Resetter (const SimulatedUnit::Settings& settings) : rig (settings)
    {
        rig.job.progress.changed.connect ([this] (double p) { progressSteps.push_back (p); });
    }

    // The first sent fractions of a list of count commands; for example, sent 3 and count 7 give
    // 1/7, 2/7, 3/7.
    std::vector<double> expectedProgress (int sent, int count) const
    {
        std::vector<double> fractions;

        for (int i = 1; i <= sent; ++i)
            fractions.push_back ((double) i / (double) count);

        return fractions;
    }

    // Owns the job, the simulated unit and its parameters; tests reach them all through rig.
    SimulatedJobRig<Vel2FactoryResetter> rig;
    std::vector<double> progressSteps;
};

struct KindCase
{
    const char* name;
    SimulatedUnit::Settings unit;
    const std::vector<Sent>* reports;
};

const auto kindCases =
    ::testing::Values (KindCase{"receiver", SimulatedUnit::receiver(), &receiverFactoryReports},
                       KindCase{"transmitter", SimulatedUnit::transmitter(), &transmitterFactoryReports});

class Vel2FactoryResetterKinds : public ::testing::TestWithParam<KindCase>
{
};
} // namespace

TEST_P (Vel2FactoryResetterKinds, SendTheirFactoryListInOrderWithProgress)
{
    const auto& c = GetParam();
    Resetter test (c.unit);
    const int count = (int) c.reports->size();

    test.rig.start();
    // start() alone only enters Start; nothing is sent until the rig steps the job.
    EXPECT_EQ (test.rig.startedStates, States{State::Start});
    // run() returns the states stepped through: 7 + 2 = 9 for the receiver and 11 + 2 = 13 for the
    // transmitter.
    const auto steps = test.rig.run();

    // Start, one command per step, then the end.
    EXPECT_EQ (steps.size(), (std::size_t) count + 2);
    EXPECT_EQ (receivedReports (test.rig.unit), *c.reports);
    // Progress ends at count/count, so the last fraction recorded is exactly 1.
    EXPECT_EQ (test.progressSteps, test.expectedProgress (count, count));
    EXPECT_EQ (test.rig.finishedStates, States{State::Done});
    // After finishing, the job's id is back at -1 and no connection stays open on the unit.
    EXPECT_EQ (test.rig.job.hidId.get(), -1);
    EXPECT_EQ (test.rig.unit.getNumOpenConnections(), 0);
}

INSTANTIATE_TEST_SUITE_P (Units, Vel2FactoryResetterKinds, kindCases, CaseName());

TEST (Vel2FactoryResetter, LeavesTheUnitWithItsFactorySettings)
{
    Resetter receiver (SimulatedUnit::receiver());
    // Non-factory values are stored first, so the checks below pass only if the reset overwrote
    // them.
    receiver.rig.parameters.setText (Vel2::Param::name, "Studio B");
    receiver.rig.parameters.setValue (Vel2Rx::Param::outputGain, {0, 2});
    receiver.rig.parameters.setValue (Vel2Rx::Param::safetyChannel, {1});
    receiver.rig.start();
    receiver.rig.run();

    // The unset name as the unit stores it: unsetText without its id and zero prefix.
    Bytes unsetName (24, 0xFF);
    unsetName.push_back (0);
    EXPECT_EQ (receiver.rig.parameters.getValue (Vel2::Param::name), unsetName);
    // {1, 6} is the value part of the receiver's parameter ({5, 0, 1, 6}).
    EXPECT_EQ (receiver.rig.parameters.getValue (Vel2Rx::Param::outputGain), (Bytes{1, 6}));
    EXPECT_EQ (receiver.rig.parameters.getByte (Vel2Rx::Param::backlight), 1);
    EXPECT_EQ (receiver.rig.parameters.getByte (Vel2Rx::Param::safetyChannel), 0);

    Resetter transmitter (SimulatedUnit::transmitter());
    transmitter.rig.start();
    transmitter.rig.run();

    EXPECT_EQ (transmitter.rig.parameters.getByte (Vel2Tx::Param::alwaysRecord), 0);
    EXPECT_EQ (transmitter.rig.parameters.getByte (Vel2Tx::Param::padOff), 1);
    EXPECT_EQ (SimulatedStorageFormat::getNumFormats (transmitter.rig.unit), 1); // its recordings are erased
}

namespace
{
class Vel2FactoryResetterSilence : public ::testing::TestWithParam<KindCase>
{
};
} // namespace

TEST_P (Vel2FactoryResetterSilence, FailsOnTheFirstUnansweredCommand)
{
    const auto& c = GetParam();
    Resetter test (c.unit);
    const int count = (int) c.reports->size();
    // Mutes the id of the fourth report, which is a parameter in both lists, so the job's fourth
    // command gets no answer.
    test.rig.parameters.setSilent ((*c.reports)[3].bytes[0], true); // the fourth command

    test.rig.start();
    test.rig.run();

    // The unanswered fourth report is still received. Only the three answered ones advance
    // progress, for example 1/7, 2/7, 3/7 for a receiver.
    const std::vector<Sent> firstFour (c.reports->begin(), c.reports->begin() + 4);
    EXPECT_EQ (receivedReports (test.rig.unit), firstFour);
    EXPECT_EQ (test.progressSteps, test.expectedProgress (3, count));
    EXPECT_EQ (test.rig.finishedStates, States{State::Failed});
    // The id is cleared on failure as well as on success.
    EXPECT_EQ (test.rig.job.hidId.get(), -1);
}

INSTANTIATE_TEST_SUITE_P (Units, Vel2FactoryResetterSilence, kindCases, CaseName());

TEST (Vel2FactoryResetter, AUnitAbsentAtTheChoiceOfItsIdGetsTheListOfItsOwnKind)
{
    Resetter test (SimulatedUnit::transmitter());
    // Unplugging and rescanning before start leaves the unit unknown to the transport when the job
    // first looks for it.
    test.rig.unit.unplug();
    test.rig.rig.devices.rescan();

    test.rig.start(); // the transport does not know the unit now
    // While the unit is missing, the job stays in Start instead of failing or choosing a list.
    EXPECT_EQ (test.rig.step(), State::Start);
    EXPECT_EQ (test.rig.step(), State::Start);

    test.rig.unit.plug();
    test.rig.rig.devices.rescan();
    // Once the unit reappears, the job still picks the list matching the unit's kind.
    test.rig.run();

    EXPECT_EQ (receivedReports (test.rig.unit), transmitterFactoryReports);
    EXPECT_EQ (test.rig.finishedStates, States{State::Done});
}

TEST (Vel2FactoryResetter, AnAbsentUnitFailsAfterTheTimeLimit)
{
    Resetter test (SimulatedUnit::receiver());
    test.rig.unit.unplug();
    test.rig.rig.devices.rescan();

    test.rig.start();
    const auto steps = test.rig.run();

    // Steps at 0, 0.5, ... 7.5 s wait; the one at 8 s fails and ends the job.
    EXPECT_EQ (steps.size(), 17u);
    EXPECT_EQ (test.rig.finishedStates, States{State::Failed});
    // Nothing was sent, so progress never changed.
    EXPECT_TRUE (test.progressSteps.empty());
}

TEST (Vel2FactoryResetter, NoCommandIsSentAfterTheTimeLimit)
{
    Resetter test (SimulatedUnit::transmitter());
    auto faults = test.rig.unit.getFaults();
    faults.replyDelayMs = 1000; // a command every 1.5 s: five are sent by 8 s
    test.rig.unit.setFaults (faults);

    test.rig.start();
    test.rig.run();

    const std::vector<Sent> firstFive (transmitterFactoryReports.begin(), transmitterFactoryReports.begin() + 5);
    EXPECT_EQ (receivedReports (test.rig.unit), firstFive);
    // Progress stops at 5/11, and the job fails with six transmitter reports unsent.
    EXPECT_EQ (test.progressSteps, test.expectedProgress (5, 11));
    EXPECT_EQ (test.rig.finishedStates, States{State::Failed});
}

TEST (Vel2FactoryResetter, AFormatAnsweredAtTheEndOfItsWaitStaysDone)
{
    Resetter test (SimulatedUnit::transmitter());
    SimulatedStorageFormat::Behaviour slowFormat;
    slowFormat.replyDelayMs = 2000; // sent at 5.5 s, answered at 7.5 s: the end comes at 8 s
    SimulatedStorageFormat::setBehaviour (test.rig.unit, slowFormat);

    test.rig.start();
    test.rig.run();

    EXPECT_EQ (test.rig.finishedStates, States{State::Done});
    // The late answer still counts, so progress reaches exactly 1.
    EXPECT_EQ (test.progressSteps.back(), 1.0);
}
