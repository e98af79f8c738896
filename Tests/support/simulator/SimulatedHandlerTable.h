#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class SimulatedUnit;

/** One output report as a simulated unit received it: the id and every byte after it (full report size). */
struct SimulatedRequest
{
    juce::uint8 reportId = 0;
    std::vector<juce::uint8> payload;

    /** The payload's first byte, which names the command of most reports. */
    juce::uint8 getCommand() const { return payload.empty() ? (juce::uint8) 0 : payload[0]; }
};

/**
    What a unit does with one request. It answers through SimulatedUnit::queueReply and keeps what
    it must remember in SimulatedUnit::withState. Handlers run under the simulator's lock, on the
    thread that wrote the report; they may call any SimulatedUnit method.
*/
using SimulatedHandler = std::function<void (SimulatedUnit& unit, const SimulatedRequest& request)>;

/**
    Handlers keyed by (report id, command byte), or by report id alone for reports that one handler
    serves whatever their first byte (parameters, bulk data). A request goes to its command's
    handler, else to its report's; a request without a handler gets no reply, like a unit that
    ignores an unknown command.

    Each protocol adds its handlers from its own file with static SimulatedHandlerRegistration
    objects, so every command has one handler in one place and this core never changes for it.
*/
class SimulatedHandlerTable
{
public:
    /** Adds the handler of one command; a second handler for the same key is a test bug and aborts. */
    void add (juce::uint8 reportId, juce::uint8 command, SimulatedHandler handler);

    /** Adds the handler of every command of one report that has no handler of its own. */
    void addForReport (juce::uint8 reportId, SimulatedHandler handler);

    /** The handler for a request, or null. */
    const SimulatedHandler* find (juce::uint8 reportId, juce::uint8 command) const;

    /** The handlers every simulated unit has. Filled during static initialisation, only read later. */
    static SimulatedHandlerTable& shared();

private:
    void insert (std::pair<int, int> key, SimulatedHandler handler);

    static constexpr int anyCommand = -1;
    std::map<std::pair<int, int>, SimulatedHandler> handlers;
};

/**
    Puts a handler into the shared table at program start. Define one per command as a static
    object in the handlers' own file:

        static const SimulatedHandlerRegistration format{1, 'J', [] (SimulatedUnit& unit, const SimulatedRequest&) {
            unit.queueReply (1, {'J', 'A'});
        }};
*/
struct SimulatedHandlerRegistration
{
    SimulatedHandlerRegistration (juce::uint8 reportId, juce::uint8 command, SimulatedHandler handler);

    /** Serves every command of the report that has no handler of its own. */
    SimulatedHandlerRegistration (juce::uint8 reportId, SimulatedHandler handler);
};
