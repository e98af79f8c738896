/*
 * Keeps handlers in one map keyed by report id and command, with -1 as the command of a
 * whole-report handler. Static registration objects fill the shared table during initialisation,
 * and find tries a request's exact key before its report's.
 */
#include "support/simulator/SimulatedHandlerTable.h"

#include <cstdio>
#include <cstdlib>

void SimulatedHandlerTable::add (juce::uint8 reportId, juce::uint8 command, SimulatedHandler handler)
{
    insert ({reportId, command}, std::move (handler));
}

void SimulatedHandlerTable::addForReport (juce::uint8 reportId, SimulatedHandler handler)
{
    insert ({reportId, anyCommand}, std::move (handler));
}

const SimulatedHandler* SimulatedHandlerTable::find (juce::uint8 reportId, juce::uint8 command) const
{
    // A report 5 request with any first byte falls through to the report's handler.
    for (auto key : {std::pair<int, int> (reportId, command), std::pair<int, int> (reportId, anyCommand)})
        if (auto found = handlers.find (key); found != handlers.end())
            return &found->second;

    return nullptr;
}

SimulatedHandlerTable& SimulatedHandlerTable::shared()
{
    // Built on first use, so registrations from any file's static initialisers find it
    // constructed.
    static SimulatedHandlerTable table;
    return table;
}

void SimulatedHandlerTable::insert (std::pair<int, int> key, SimulatedHandler handler)
{
    // emplace never replaces, so a duplicate key makes `second` false.
    if (!handlers.emplace (key, std::move (handler)).second)
    {
        // Two handlers for one command would make the simulator's answer depend on link order.
        std::fprintf (stderr, "Simulated unit: report %d command %d has two handlers\n", key.first, key.second);
        std::abort();
    }
}

SimulatedHandlerRegistration::SimulatedHandlerRegistration (juce::uint8 reportId,
                                                            juce::uint8 command,
                                                            SimulatedHandler handler)
{
    SimulatedHandlerTable::shared().add (reportId, command, std::move (handler));
}

SimulatedHandlerRegistration::SimulatedHandlerRegistration (juce::uint8 reportId, SimulatedHandler handler)
{
    SimulatedHandlerTable::shared().addForReport (reportId, std::move (handler));
}
