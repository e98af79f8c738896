/*
 * Handles the format command on report 1 for simulated transmitters and keeps a FormatState per
 * unit: the behaviour a test set, the number of formats taken and whether a leave from USB is
 * waiting. takeFormatCommand answers, counts and erases the drive folder, but only marks the
 * leave. service, which the test calls between host steps, performs the unplug. This lets the host
 * read the queued reply first, because an unplug empties the unit's input queue.
 */
#include "support/simulator/SimulatedStorageFormat.h"

#include "device/KnownDevice.h"
#include "support/simulator/SimulatedStorage.h"

namespace
{
struct FormatState
{
    SimulatedStorageFormat::Behaviour behaviour;
    int formats = 0;
    bool leavePending = false;
};

/** A format leaves the drive empty: the recordings in the folder that shows as the drive go. */
void eraseDrive (SimulatedUnit& unit)
{
    unit.withState<SimulatedStorage> (
        [] (SimulatedStorage& storage)
        {
            // Only files directly in the folder are deleted, not subfolders.
            if (storage.folder.isDirectory())
                for (const auto& file : storage.folder.findChildFiles (juce::File::findFiles, false))
                    file.deleteFile();
        });
}

template <typename Function>
auto withFormat (SimulatedUnit& unit, Function&& function)
{
    return unit.withState<FormatState> (std::forward<Function> (function));
}

void takeFormatCommand (SimulatedUnit& unit, const SimulatedRequest&)
{
    // A receiver neither answers nor counts the command.
    if (unit.getSettings().productId != transmitterProductId)
        return;

    withFormat (unit,
                [&] (FormatState& state)
                {
                    const auto& behaviour = state.behaviour;

                    // Silent and refused commands are neither counted nor erase anything.
                    if (behaviour.silent)
                        return;

                    if (behaviour.refused)
                    {
                        unit.queueReply (SimulatedStorageFormat::reportId, {SimulatedStorageFormat::command, 'N'});
                        return;
                    }

                    ++state.formats;
                    eraseDrive (unit);
                    // An awayMs of 0 still marks a leave; the unit then comes back at the next
                    // enumerate or open.
                    state.leavePending = behaviour.awayMs >= 0;
                    unit.queueReply (SimulatedStorageFormat::reportId,
                                     {SimulatedStorageFormat::command, 'A'},
                                     behaviour.replyDelayMs);
                });
}

const SimulatedHandlerRegistration formatHandler{
    SimulatedStorageFormat::reportId, SimulatedStorageFormat::command, takeFormatCommand};
} // namespace

namespace SimulatedStorageFormat
{
void setBehaviour (SimulatedUnit& unit, const Behaviour& behaviour)
{
    withFormat (unit, [&] (FormatState& state) { state.behaviour = behaviour; });
}

int getNumFormats (SimulatedUnit& unit)
{
    return withFormat (unit, [] (FormatState& state) { return state.formats; });
}

void service (SimulatedUnit& unit)
{
    withFormat (unit,
                [&] (FormatState& state)
                {
                    // A unit that has already left USB is not unplugged again, and the pending
                    // leave is cleared either way.
                    if (state.leavePending && unit.isPlugged())
                        unit.unplugFor (state.behaviour.awayMs);

                    state.leavePending = false;
                });
}
} // namespace SimulatedStorageFormat
