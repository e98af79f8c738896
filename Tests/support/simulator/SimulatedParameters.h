#pragma once

#include "support/simulator/SimulatedUnit.h"

#include <vector>

/**
    The parameter table of a simulated receiver or transmitter, served on HID report 9: a get
    ([id, 1]) is answered [id, 'A', value], a set ([id, 0, value]) stores the value and is answered
    [id, 'A']. Each kind has its own parameters (a request for another one is refused with 'N');
    the battery level cannot be set, and the clock runs on with the simulator's clock.

    This is a view on a unit: the table lives in the unit (made with its defaults on first use),
    so every view of one unit sees the same values. Tests set values as if the unit had changed
    them, refuse or silence single parameters, and read the writes back from the unit's log.
*/
class SimulatedParameters
{
public:
    /** One parameter write that the unit received: the id and the value bytes of its size. */
    struct Write
    {
        juce::uint8 id = 0;
        std::vector<juce::uint8> value;

        bool operator== (const Write& other) const { return id == other.id && value == other.value; }
    };

    static constexpr juce::uint8 reportId = 9;
    static constexpr juce::uint8 refusal = 'N';

    explicit SimulatedParameters (SimulatedUnit& unit);

    /** The bytes of a parameter (the clock as it runs now); empty for one the unit does not have. */
    std::vector<juce::uint8> getValue (juce::uint8 id) const;

    /** The first byte of a parameter. */
    juce::uint8 getByte (juce::uint8 id) const;

    /** The unit's clock now, in seconds. */
    juce::uint32 getClock() const;

    /** Changes a parameter on the unit's side, zero-padded or cut to the parameter's size. */
    void setValue (juce::uint8 id, std::vector<juce::uint8> value);

    /** Changes a text parameter: the text's bytes, zero-padded to 25. */
    void setText (juce::uint8 id, const juce::String& text);

    /** Answers every request for this parameter with a refusal, or again normally. */
    void setRefused (juce::uint8 id, bool refused);

    /** Leaves every request for this parameter unanswered, or answers again. */
    void setSilent (juce::uint8 id, bool silent);

    /** The parameter writes in the unit's log, oldest first (also refused ones). */
    std::vector<Write> getWrites() const;

    /** The writes of one parameter. */
    std::vector<Write> getWrites (juce::uint8 id) const;

    /** How many reads of this parameter the unit's log holds. */
    int getNumReads (juce::uint8 id) const;

    /** What every simulated unit does with a report-9 request; a test's own handler can pass requests on to it. */
    static void handle (SimulatedUnit& unit, const SimulatedRequest& request);

private:
    SimulatedUnit& unit;
};
