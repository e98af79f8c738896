#pragma once

#include "support/simulator/SimulatedUnit.h"

/**
    How a simulated transmitter takes the command that formats its storage ('J' on report 1): it
    answers ['J', 'A'] (after a delay, when one is set), counts the format and empties the folder
    that shows as its drive (SimulatedStorage). It may then leave
    USB for a while, as a unit does while it formats: the leave happens at the next service(), so
    that the host can read the answer first, and the unit comes back at a rescan once its time
    away is over. A receiver has no storage and ignores the command.

    The handler registers itself in the shared handler table; these functions reach a unit's
    state from tests.
*/
namespace SimulatedStorageFormat
{
constexpr juce::uint8 reportId = 1;
constexpr juce::uint8 command = 'J';

struct Behaviour
{
    /** The answer becomes readable this long after the command. */
    int replyDelayMs = 0;
    /** The command gets no answer (and nothing is formatted). */
    bool silent = false;
    /** The command is answered ['J', 'N'] (and nothing is formatted). */
    bool refused = false;
    /** After answering, the unit leaves USB for this long; below 0 it stays. */
    int awayMs = -1;
};

void setBehaviour (SimulatedUnit& unit, const Behaviour& behaviour);

/** Formats the unit took. */
int getNumFormats (SimulatedUnit& unit);

/** Takes a unit that answered a format off USB for its time away; call it between the host's steps. */
void service (SimulatedUnit& unit);
} // namespace SimulatedStorageFormat
