// What the 250 ms rescan costs the message thread: one rescan of a sysfs fixture tree with no
// hidraw node at all, and with ten units that are already known (the steady state while units
// stay plugged in).
#include "device/HidDevices.h"
#include "device/KnownDevice.h"
#include "platform/LinuxHidBackend.h"
#include "support/fakes/HidrawFixtureTree.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace
{
void rescanFixtureTree (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce; // the rescan timer wants a message manager

    juce::TemporaryFile folder;
    HidrawFixtureTree tree (folder.getFile());

    for (int i = 0; i < (int) state.range (0); ++i)
    {
        HidrawFixtureTree::Node node;
        node.number = i;
        node.vendorId = makerVendorId;
        node.productId = i % 2 == 0 ? transmitterProductId : receiverProductId;
        node.serialNumber = "UNIT" + juce::String (i);
        node.reportDescriptor = HidrawFixtureTree::vendorReportDescriptor();
        tree.addNode (node);
    }

    HidDevices devices (std::make_unique<LinuxHidBackend> (tree.getSysfsRoot(), tree.getDevRoot()));

    if (devices.getDeviceIds().size() != (size_t) state.range (0))
        state.SkipWithError ("the fixture's units were not found");

    for (auto _ : state)
        devices.rescan();

    state.counters["units"] = (double) devices.getDeviceIds().size();
    folder.getFile().deleteRecursively();
}
} // namespace

BENCHMARK (rescanFixtureTree)->Arg (0)->Arg (10)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
