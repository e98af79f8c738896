#include "support/simulator/SimulatedStorageFormat.h"

#include "device/KnownDevice.h"

namespace
{
struct FormatState
{
    SimulatedStorageFormat::Behaviour behaviour;
    int formats = 0;
    bool leavePending = false;
};

template <typename Function>
auto withFormat (SimulatedUnit& unit, Function&& function)
{
    return unit.withState<FormatState> (std::forward<Function> (function));
}

void takeFormatCommand (SimulatedUnit& unit, const SimulatedRequest&)
{
    if (unit.getSettings().productId != transmitterProductId)
        return;

    withFormat (unit,
                [&] (FormatState& state)
                {
                    const auto& behaviour = state.behaviour;

                    if (behaviour.silent)
                        return;

                    if (behaviour.refused)
                    {
                        unit.queueReply (SimulatedStorageFormat::reportId, {SimulatedStorageFormat::command, 'N'});
                        return;
                    }

                    ++state.formats;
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
                    if (state.leavePending && unit.isPlugged())
                        unit.unplugFor (state.behaviour.awayMs);

                    state.leavePending = false;
                });
}
} // namespace SimulatedStorageFormat
