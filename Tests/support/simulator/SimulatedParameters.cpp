/*
 * Serves the report-9 parameter protocol for simulated units and gives tests a view of it.
 * withTable reaches the ParameterTable kept in the unit and fills it with the product's defaults
 * on first use. As a result, handle (registered for report 9 in the shared table) and every
 * SimulatedParameters of one unit share the same values and the same refused and silent sets. The
 * clock is kept as the seconds last set plus the simulator time of that set, and adds whole
 * seconds when read. getWrites and getNumReads read only the unit's log of written reports.
 */
#include "support/simulator/SimulatedParameters.h"

#include "device/KnownDevice.h"
#include "support/simulator/SimulatedHidBackend.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace
{
// The operation code travels in payload byte 1, after the parameter id.
constexpr juce::uint8 getRequest = 1;
constexpr juce::uint8 setRequest = 0;
constexpr juce::uint8 batteryId = 0;
constexpr juce::uint8 clockId = 1;
// Text parameters are 25 bytes long.
constexpr std::size_t textSize = 25;

std::vector<juce::uint8> text (const char* characters)
{
    std::vector<juce::uint8> bytes (textSize, 0);
    // A longer string is cut to 25 bytes with no terminating zero; a shorter one is zero-padded.
    std::copy_n (characters, std::min (std::strlen (characters), textSize), bytes.begin());
    return bytes;
}

std::vector<juce::uint8> unsetText()
{
    // Unset text is 24 bytes of 0xFF followed by a zero.
    std::vector<juce::uint8> bytes (textSize, 0xFF);
    bytes.back() = 0;
    return bytes;
}

/** The parameters a unit of this product has, with the values it starts with. */
std::map<juce::uint8, std::vector<juce::uint8>> defaultTable (juce::uint16 productId)
{
    // Every kind has the battery (87), the clock and parameter 10; any product id other than the
    // receiver's gets the transmitter table.
    std::map<juce::uint8, std::vector<juce::uint8>> table{{batteryId, {87}}, {clockId, {0, 0, 0, 0}}, {10, {0}}};

    if (productId == receiverProductId)
    {
        table[3] = text ("Receiver");
        table[4] = {1};    // backlight on
        table[5] = {1, 6}; // fine gain, step 6
        table[6] = {0};    // split output
        table[7] = {0};    // safety channel off
    }
    else
    {
        table[3] = text ("Transmitter");
        table[4] = {0};  // button has a function
        table[5] = {1};  // recording
        table[6] = {1};  // uncompressed
        table[7] = {0};  // pulse
        table[8] = {1};  // written only by a factory reset
        table[10] = {1}; // button sets markers
        table[11] = unsetText();
        table[12] = {0xDF}; // LEDs bright
        table[13] = {1};    // always record
        table[14] = {0};    // pad on
    }

    return table;
}

/** What a unit remembers of its parameters (kept in the unit, see SimulatedUnit::withState). */
struct ParameterTable
{
    bool made = false;
    std::map<juce::uint8, std::vector<juce::uint8>> values;
    // The clock value last set, in seconds, and the simulator millisecond at which it was set.
    juce::uint32 clockSeconds = 0;
    juce::uint32 clockSetAt = 0;
    std::set<juce::uint8> refused;
    std::set<juce::uint8> silent;

    /** Fills the table on first use, with the defaults of the unit's kind. */
    ParameterTable& of (SimulatedUnit& unit)
    {
        if (!made)
        {
            values = defaultTable (unit.getSettings().productId);
            // The clock starts from 0 at the moment the table is first used.
            clockSetAt = unit.getClock().getMilliseconds();
            made = true;
        }

        return *this;
    }

    juce::uint32 clockNow (SimulatedUnit& unit) const
    {
        // Set to 1000 at 5000 ms, it reads 1000 + 2500 / 1000 = 1002 at 7500 ms.
        return clockSeconds + (unit.getClock().getMilliseconds() - clockSetAt) / 1000;
    }

    std::vector<juce::uint8> read (SimulatedUnit& unit, juce::uint8 id) const
    {
        // at() throws for an id the table lacks, so callers check the id first.
        if (id != clockId)
            return values.at (id);

        const auto seconds = clockNow (unit);
        // The clock is read as four little-endian bytes of the running seconds.
        return {(juce::uint8) seconds,
                (juce::uint8) (seconds >> 8),
                (juce::uint8) (seconds >> 16),
                (juce::uint8) (seconds >> 24)};
    }

    void write (SimulatedUnit& unit, juce::uint8 id, const juce::uint8* value)
    {
        auto& stored = values.at (id);
        // Exactly the stored size is copied, so value must hold at least that many bytes; any
        // extra bytes are ignored.
        std::copy_n (value, stored.size(), stored.begin());

        if (id == clockId)
        {
            // Setting the clock restarts its count from the new value at the current simulator
            // time.
            clockSeconds = (juce::uint32) juce::ByteOrder::littleEndianInt (value);
            clockSetAt = unit.getClock().getMilliseconds();
        }
    }
};

template <typename Function>
auto withTable (SimulatedUnit& unit, Function&& function)
{
    // Every access goes through of(), so the defaults are in place before any read or write.
    return unit.withState<ParameterTable> ([&] (ParameterTable& table) { return function (table.of (unit)); });
}

void include (std::set<juce::uint8>& ids, juce::uint8 id, bool included)
{
    if (included)
        ids.insert (id);
    else
        ids.erase (id);
}

const SimulatedHandlerRegistration parameterHandler{SimulatedParameters::reportId, SimulatedParameters::handle};
} // namespace

SimulatedParameters::SimulatedParameters (SimulatedUnit& unitToView) : unit (unitToView) {}

void SimulatedParameters::handle (SimulatedUnit& unit, const SimulatedRequest& request)
{
    const auto id = request.getCommand();
    // A request without an operation byte gets 0xFF, which is neither get nor set, so it is
    // refused.
    const auto operation = request.payload.size() > 1 ? request.payload[1] : (juce::uint8) 0xFF;

    withTable (unit,
               [&] (ParameterTable& table)
               {
                   // A silenced id gets no answer at all, but receive has already logged the
                   // request.
                   if (table.silent.count (id) != 0)
                       return;

                   const bool known = table.values.count (id) != 0;
                   const bool isGet = operation == getRequest && known;
                   // A set needs the whole value; for example, a two-byte parameter needs a
                   // payload of at least 4 bytes.
                   const bool isSet = operation == setRequest && known && id != batteryId &&
                                      request.payload.size() >= 2 + table.values.at (id).size();

                   // A refused id is answered 'N' even when the request itself is valid.
                   if (table.refused.count (id) != 0 || !(isGet || isSet))
                   {
                       unit.queueReply (reportId, {id, refusal});
                       return;
                   }

                   std::vector<juce::uint8> reply{id, 'A'};

                   if (isGet)
                   {
                       const auto value = table.read (unit, id);
                       reply.insert (reply.end(), value.begin(), value.end());
                   }
                   else
                   {
                       // A set's reply carries no value, only the id and 'A'.
                       table.write (unit, id, request.payload.data() + 2);
                   }

                   unit.queueReply (reportId, reply);
               });
}

std::vector<juce::uint8> SimulatedParameters::getValue (juce::uint8 id) const
{
    // An unknown id gives an empty vector instead of a throw from at().
    return withTable (unit,
                      [&] (ParameterTable& table)
                      { return table.values.count (id) != 0 ? table.read (unit, id) : std::vector<juce::uint8>(); });
}

juce::uint8 SimulatedParameters::getByte (juce::uint8 id) const
{
    const auto value = getValue (id);
    // 0 stands for both an unknown id and a parameter whose first byte is 0.
    return value.empty() ? (juce::uint8) 0 : value.front();
}

juce::uint32 SimulatedParameters::getClock() const
{
    return withTable (unit, [&] (ParameterTable& table) { return table.clockNow (unit); });
}

void SimulatedParameters::setValue (juce::uint8 id, std::vector<juce::uint8> value)
{
    withTable (unit,
               [&] (ParameterTable& table)
               {
                   jassert (table.values.count (id) != 0); // the test asks for a parameter this kind lacks
                   // The value is padded with zeros or cut to the stored size before writing.
                   value.resize (table.values.at (id).size(), 0);
                   table.write (unit, id, value.data());
               });
}

void SimulatedParameters::setText (juce::uint8 id, const juce::String& newText)
{
    setValue (id, text (newText.toRawUTF8()));
}

void SimulatedParameters::setRefused (juce::uint8 id, bool refused)
{
    withTable (unit, [&] (ParameterTable& table) { include (table.refused, id, refused); });
}

void SimulatedParameters::setSilent (juce::uint8 id, bool silent)
{
    withTable (unit, [&] (ParameterTable& table) { include (table.silent, id, silent); });
}

std::vector<SimulatedParameters::Write> SimulatedParameters::getWrites() const
{
    const auto sizes = withTable (unit,
                                  [] (ParameterTable& table)
                                  {
                                      std::map<juce::uint8, std::size_t> result;

                                      for (const auto& [id, value] : table.values)
                                          result[id] = value.size();

                                      return result;
                                  });

    std::vector<Write> writes;

    for (const auto& request : unit.getWrittenReports())
    {
        if (request.reportId != reportId || request.payload.size() < 2 || request.payload[1] != setRequest)
            continue;

        const auto found = sizes.find (request.getCommand());
        // A known id takes its stored size and an unknown one 25, capped by the bytes sent; a
        // 40-byte payload for id 3 gives 25 bytes. Refused writes appear as well, because the log
        // is read instead of the table.
        const auto size = std::min (found != sizes.end() ? found->second : textSize, request.payload.size() - 2);
        writes.push_back (
            {request.getCommand(), {request.payload.begin() + 2, request.payload.begin() + 2 + (long) size}});
    }

    return writes;
}

std::vector<SimulatedParameters::Write> SimulatedParameters::getWrites (juce::uint8 id) const
{
    auto writes = getWrites();
    writes.erase (std::remove_if (writes.begin(), writes.end(), [id] (const Write& w) { return w.id != id; }),
                  writes.end());
    return writes;
}

int SimulatedParameters::getNumReads (juce::uint8 id) const
{
    const auto requests = unit.getWrittenReports();
    return (int) std::count_if (requests.begin(),
                                requests.end(),
                                [id] (const SimulatedRequest& request)
                                {
                                    // Every get request is counted, whether it was answered,
                                    // refused or left silent.
                                    return request.reportId == reportId && request.getCommand() == id &&
                                           request.payload.size() > 1 && request.payload[1] == getRequest;
                                });
}
