#include "app/AppCore.h"
#include "device/KnownDevice.h"
#include "device/Vel2Rx.h"
#include "support/MessagePump.h"
#include "support/fakes/NullDeviceCore.h"
#include "support/simulator/SimulatedHidBackend.h"
#include "support/simulator/SimulatedHidRig.h"
#include "support/simulator/SimulatedParameters.h"
#include "support/simulator/SimulatedStorageFormat.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
/** The core on simulated units in real time, with a record of which thread served each unit. */
struct CoreWithUnits
{
    CoreWithUnits()
    {
        setSupportedProducts ({receiverProductId, transmitterProductId});
        auto hid = std::make_unique<SimulatedHidBackend>();
        receiver = &hid->addUnit (SimulatedUnit::receiver());
        transmitter = &hid->addUnit (SimulatedUnit::transmitter());

        for (auto* unit : {receiver, transmitter})
        {
            unit->setReportHandler (SimulatedParameters::reportId,
                                    [this] (SimulatedUnit& u, const SimulatedRequest& r)
                                    {
                                        noteThread();
                                        SimulatedParameters::handle (u, r);
                                    });
        }

        transmitter->setHandler (SimulatedStorageFormat::reportId,
                                 SimulatedStorageFormat::command,
                                 [this] (SimulatedUnit& u, const SimulatedRequest& r)
                                 {
                                     noteThread();
                                     (*SimulatedHandlerTable::shared().find (r.reportId, r.getCommand())) (u, r);
                                 });

        AppCore::Backends backends;
        backends.hid = std::move (hid);
        rig = std::make_unique<NullDeviceCore> (std::move (backends));

        // The session took both units into use; as the maintenance dialogs do, it lets go of
        // them so that only the job talks to them from here on.
        rig->core->session->excludedIds.set ({SimulatedHidRig::idOf (*receiver), SimulatedHidRig::idOf (*transmitter)});
        requestsOffTheBackgroundThread = 0;
    }

    void noteThread()
    {
        auto* thread = juce::Thread::getCurrentThread();
        if (thread == nullptr || thread->getThreadName() != "Zelk Corvane Background")
            ++requestsOffTheBackgroundThread;
    }

    SimulatedUnit* receiver = nullptr;
    SimulatedUnit* transmitter = nullptr;
    std::atomic<int> requestsOffTheBackgroundThread{0};
    std::unique_ptr<NullDeviceCore> rig;
};
} // namespace

// The one real-time run of the formatter: the core's background thread steps it every 500 ms.
TEST (AppCoreJobs, TheFormatterRunsOnTheBackgroundThread)
{
    CoreWithUnits test;
    auto& formatter = *test.rig->core->diskFormatter;
    std::vector<Vel2DiskFormatter::State> finished;
    formatter.finished.connect ([&] (Vel2DiskFormatter::State s) { finished.push_back (s); });

    formatter.hidId.set (SimulatedHidRig::idOf (*test.transmitter));
    formatter.start();

    ASSERT_TRUE (MessagePump::runUntil ([&] { return !finished.empty(); }, 5000));
    EXPECT_EQ (finished, std::vector<Vel2DiskFormatter::State>{Vel2DiskFormatter::State::Done});
    EXPECT_EQ (SimulatedStorageFormat::getNumFormats (*test.transmitter), 1);
    EXPECT_EQ (formatter.hidId.get(), -1);
    EXPECT_EQ (test.requestsOffTheBackgroundThread, 0);
}

// The one real-time run of the factory resetter, on a receiver (seven commands, about 4 s).
TEST (AppCoreJobs, TheFactoryResetterRunsOnTheBackgroundThread)
{
    CoreWithUnits test;
    auto& resetter = *test.rig->core->factoryResetter;
    std::vector<Vel2FactoryResetter::State> finished;
    std::vector<double> progress;
    resetter.finished.connect ([&] (Vel2FactoryResetter::State s) { finished.push_back (s); });
    resetter.progress.changed.connect ([&] (double p) { progress.push_back (p); });
    SimulatedParameters parameters (*test.receiver);
    parameters.setValue (Vel2Rx::Param::safetyChannel, {1});

    resetter.hidId.set (SimulatedHidRig::idOf (*test.receiver));
    resetter.start();

    ASSERT_TRUE (MessagePump::runUntil ([&] { return !finished.empty(); }, 8000));
    EXPECT_EQ (finished, std::vector<Vel2FactoryResetter::State>{Vel2FactoryResetter::State::Done});
    EXPECT_EQ (progress.size(), 7u);
    EXPECT_EQ (progress.back(), 1.0);
    EXPECT_EQ (parameters.getByte (Vel2Rx::Param::safetyChannel), 0);
    EXPECT_EQ (resetter.hidId.get(), -1);
    EXPECT_EQ (test.requestsOffTheBackgroundThread, 0);
}

TEST (AppCoreJobs, TheCoreDeletesARunningJobCleanly)
{
    CoreWithUnits test;
    const int clientsBefore = test.rig->core->backgroundThread->getNumClients();
    test.rig->core->factoryResetter->hidId.set (SimulatedHidRig::idOf (*test.transmitter));
    test.rig->core->factoryResetter->start(); // its first step may be under way on the background thread
    ASSERT_EQ (test.rig->core->backgroundThread->getNumClients(), clientsBefore + 1);

    // The job leaves the thread (waiting for that step) before the transport goes; a job stepped
    // after that, or a unit released after it, would be a use after free in the sanitizer build.
    test.rig->core.reset();
}
