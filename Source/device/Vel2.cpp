/*
 * Mirrors one HID unit and holds the static helpers that every protocol on it shares: building
 * report-1 commands and running one request/reply exchange. Changes to the instance's Properties
 * become parameter writes on report 9, and the timer thread polls battery and clock. Every
 * parameter exchange holds the mutex because all of them share the one reply buffer. Each write
 * stamps the running writesMade count into latestWrites, and a poll records that count before it
 * reads, so the apply it posts can skip a value written meanwhile. hidIdChanged records the id and
 * kind and opens the unit, then devicesChanged refreshes and starts or stops polling.
 */
#include "device/Vel2.h"

#include "device/KnownDevice.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// readString treats a text whose first 24 bytes all equal this byte as unset and gives "" for it.
constexpr juce::uint8 unsetTextFiller = 0x0F;
constexpr int unsetTextFillerLength = 24;
} // namespace

Vel2::DeviceKind Vel2::getDeviceKind (HidDevices& hid, int id)
{
    const auto info = hid.getDeviceInfo (id);

    // A missing info record and a device of another vendor both give None, so only the product id
    // separates the two kinds.
    if (!info.has_value() || info->vendorId != makerVendorId)
        return DeviceKind::None;

    if (info->productId == receiverProductId)
        return DeviceKind::Receiver;

    if (info->productId == transmitterProductId)
        return DeviceKind::Transmitter;

    return DeviceKind::None;
}

// The && chain short-circuits, so reply[1] is tested only after a reply came; a reply that came
// but whose second byte is not the acknowledgement still gives false.
bool Vel2::exchange (HidDevices& hid,
                     int id,
                     juce::uint8 reportId,
                     const juce::uint8* request,
                     juce::uint8* reply,
                     juce::uint8 size,
                     juce::uint32 timeoutMs)
{
    // A unit that cannot take the request will not answer it either: no reply wait.
    return hid.writeReport (id, reportId, request, size) &&
           waitForReply (request[0], reply, size, id, hid, timeoutMs) && reply[1] == acknowledged;
}

Vel2::CommandReport Vel2::makeCommand (juce::uint8 letter, std::initializer_list<juce::uint8> payload)
{
    // A payload longer than seven bytes trips the assert in debug builds; copy_n below truncates
    // it in every build, and CommandReport{letter} zero-fills the rest, so makeCommand (x, {1})
    // gives x, 1, then six zeros.
    jassert (payload.size() < (size_t) commandSize);
    CommandReport command{letter};
    std::copy_n (payload.begin(), std::min (payload.size(), (size_t) commandSize - 1), command.begin() + 1);
    return command;
}

bool Vel2::writeCommand (HidDevices& hid, int id, juce::uint8 letter, std::initializer_list<juce::uint8> payload)
{
    const auto command = makeCommand (letter, payload);
    // Nothing is awaited here, so a unit that does answer leaves its reply unread.
    return hid.writeReport (id, commandReportId, command.data(), commandSize);
}

std::optional<Vel2::CommandReport>
Vel2::sendCommand (HidDevices& hid, int id, juce::uint8 letter, juce::uint32 timeoutMs)
{
    const auto command = makeCommand (letter);
    CommandReport reply{};

    // reply starts zeroed and is returned only when the unit acknowledged within timeoutMs.
    if (!exchange (hid, id, commandReportId, command.data(), reply.data(), commandSize, timeoutMs))
        return {};

    return reply;
}

Vel2::Vel2 (HidDevices& hidDevices) : hid (hidDevices)
{
    // postPolledValues captures this weak reference, so an apply posted before destruction finds
    // the object gone and does nothing.
    self = this;

    hidId.changed.connectMethod (this, &Vel2::hidIdChanged);
    // Toggling polling reruns devicesChanged with the current id, which passes its id test,
    // refreshes, and starts or stops the timer.
    pollingEnabled.changed.connect ([this] (bool) { devicesChanged (hidId.get()); });
    name.changed.connect ([this] (juce::String newName) { nameChanged (newName); });
    clock.changed.connect ([this] (juce::uint32 seconds) { setClock (seconds); });
    markerButton.changed.connect ([this] (juce::uint8 on) { setMarkerButton (on); });
    addedConnection = hid.deviceAdded.connectMethodScoped (this, &Vel2::devicesChanged);
    removedConnection = hid.deviceRemoved.connectMethodScoped (this, &Vel2::devicesChanged);
}

Vel2::~Vel2()
{
    // The timer is stopped before the open unit is released, so no poll is still talking to the
    // unit when it is let go.
    stopTimer(); // waits for a poll under way
    open.reset();
}

bool Vel2::setParameter (juce::uint8 id, const void* data, juce::uint8 size)
{
    jassert (size <= maxValueSize);
    // The count rises before the exchange. For example, if writesBeforePoll is 5, this write makes
    // the count 6 and latestWrites[clock] 6 > 5, so the poll's clock reading is dropped. Ids of 16
    // and above are not tracked.
    const auto write = ++writesMade;

    if (id < latestWrites.size())
        latestWrites[id] = write;

    // Clamping to 25 keeps the copy at report + 2 inside the 27-byte report.
    return exchangeParameter (
        id, setRequest, data, std::min<juce::uint8> (size, maxValueSize), setReplyTimeoutMs, nullptr, 0);
}

bool Vel2::getParameter (juce::uint8 id, void* out, juce::uint8 size)
{
    jassert (size <= maxValueSize);
    return exchangeParameter (
        id, getRequest, nullptr, 0, getReplyTimeoutMs, out, std::min<juce::uint8> (size, maxValueSize));
}

bool Vel2::exchangeParameter (juce::uint8 id,
                              juce::uint8 request,
                              const void* value,
                              juce::uint8 valueSize,
                              juce::uint32 timeoutMs,
                              void* out,
                              juce::uint8 outSize)
{
    // Bytes after id and request stay zero, so a short value is zero-padded and a get request
    // carries only the id.
    juce::uint8 report[parameterReportSize] = {id, request};

    if (valueSize > 0)
        std::memcpy (report + 2, value, valueSize);

    // The lock serialises timer-thread polls with message-thread setters and guards the shared
    // reply buffer; the report is built outside it.
    const std::lock_guard<std::mutex> lock (mutex);

    // unitId is the atomic copy of hidId, so the timer thread reads the id current at this moment.
    if (!exchange (hid, unitId.load(), parameterReportId, report, reply, parameterReportSize, timeoutMs))
        return false;

    // out is written only after an acknowledged reply, so it is untouched on failure.
    if (outSize > 0)
        std::memcpy (out, reply + 2, outSize);

    return true;
}

bool Vel2::readStringParameter (juce::String& out, juce::uint8 id)
{
    bool rejected = false;
    return readString (out, id, rejected);
}

bool Vel2::readString (juce::String& out, juce::uint8 id, bool& rejected)
{
    juce::uint8 value[maxValueSize];
    const juce::uint8* bytes = value;

    // value is read only after this call has filled all 25 bytes.
    if (!getParameter (id, value, maxValueSize))
        return false;

    // With no zero byte, end is the end of the buffer and all 25 bytes form the text.
    const auto* end = std::find (bytes, bytes + maxValueSize, 0);
    const auto isFiller = [] (juce::uint8 b) { return b == unsetTextFiller; };
    const auto notAscii = [] (juce::uint8 b) { return b >= 0x80; };

    // The text is rejected when its first 24 bytes are all filler, or when any byte before the
    // terminator is 0x80 or above; either way out becomes "" but the call still returns true.
    rejected = std::all_of (bytes, bytes + unsetTextFillerLength, isFiller) || std::any_of (bytes, end, notAscii);
    out = rejected ? juce::String() : juce::String::fromUTF8 ((const char*) bytes, (int) (end - bytes));
    return true;
}

bool Vel2::poll()
{
    // The snapshot is taken before the reads, so a write that begins during them counts as newer
    // than this poll.
    writesBeforePoll = writesMade.load();
    juce::uint8 level = 0;
    juce::uint8 seconds[4] = {};
    // Both reads run even when the first fails; nothing is posted unless both succeeded.
    const bool batteryRead = getParameter (Param::battery, &level, 1);
    const bool clockRead = getParameter (Param::clock, seconds, 4);

    if (!(batteryRead && clockRead))
        return false;

    // The four bytes are little-endian, so {0x10, 0, 0, 0} gives 16 seconds.
    const auto time = (juce::uint32) juce::ByteOrder::littleEndianInt (seconds);
    postPolledValues (
        [this, level, time]
        {
            battery.set (level);

            if (!isWrittenSincePoll (Param::clock))
                clock.set (time);
        });
    return true;
}

void Vel2::postPolledValues (std::function<void()> apply)
{
    juce::MessageManager::callAsync (
        [target = self, apply = std::move (apply), writesBefore = writesBeforePoll.load()]
        {
            if (auto* device = target.get())
            {
                // isWrittenSincePoll inside apply compares against this poll's own snapshot.
                device->writesBeforeAppliedPoll = writesBefore;
                // The previous value is restored rather than cleared, so an apply nested inside
                // another leaves the outer one's suppression in place.
                const auto previous = std::exchange (device->echoSuppress, true);
                apply();
                device->echoSuppress = previous;
            }
        });
}

bool Vel2::isWrittenSincePoll (juce::uint8 id) const
{
    // Ids outside the 16 tracked slots never count as written, so a polled value for them is
    // always applied.
    return id < latestWrites.size() && latestWrites[id].load() > writesBeforeAppliedPoll;
}

void Vel2::refresh()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (kind == DeviceKind::None)
        return;

    // The poll's result is ignored; the name and marker reads below are still tried.
    poll();

    // A name given while the unit was away goes to it now; its old name is read only when that fails.
    const auto given = std::exchange (nameForReturn, std::nullopt);
    juce::String text;
    bool rejected = false;

    // A queued name that setName writes skips the read. With no queued name, or a failed write,
    // the unit's name is read. If that read fails, name keeps its value.
    if (!(given && setName (*given)) && readString (text, Param::name, rejected))
    {
        // A name this program cannot show is still the unit's: show "" but do not overwrite it.
        const juce::ScopedValueSetter<bool> keepUnitName (applyingUndecodedName, rejected);
        // With rejected true, nameChanged returns at once, so the "" shown is not written back
        // over the unit's name.
        name.set (text);
    }

    juce::uint8 on = 0;

    if (getParameter (Param::markerButton, &on, 1))
        markerButton.set (on);
}

void Vel2::nameChanged (const juce::String& newName)
{
    if (applyingUndecodedName)
        return;

    // Away (the session let it go for its drive or a job), the unit cannot take it yet. A name
    // set before the unit was ever attached is not the user's: the unit's own name is read then.
    if (hidId.get() != -1)
        setName (newName);
    else if (wasAttached)
        nameForReturn = newName;
}

bool Vel2::setName (juce::String newName)
{
    const auto utf8 = newName.toUTF8();
    // sizeInBytes counts the terminating zero, hence the - 1.
    const auto length = (int) utf8.sizeInBytes() - 1;

    // At most 24 bytes are allowed so that a zero always ends the 25-byte value; a 25-byte name is
    // not sent at all.
    if (length >= maxValueSize)
        return false;

    juce::uint8 bytes[maxValueSize] = {};
    std::memcpy (bytes, utf8.getAddress(), (size_t) length);
    // All 25 bytes go out zero-padded, so a shorter name clears the tail of a longer one.
    return setParameter (Param::name, bytes, maxValueSize);
}

void Vel2::setClock (juce::uint32 seconds)
{
    // Inside a polled apply, clock.set must not send the polled value back to the unit.
    if (echoSuppress)
        return;

    // The unit takes the clock little-endian; on a little-endian host this changes nothing.
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian (seconds);
    setParameter (Param::clock, &littleEndian, sizeof (littleEndian));
}

void Vel2::setMarkerButton (juce::uint8 on)
{
    setParameter (Param::markerButton, &on, 1);
}

void Vel2::hiResTimerCallback()
{
    // A failed poll posts nothing; the next tick, 500 ms later, tries again.
    poll();
}

void Vel2::hidIdChanged (int newId)
{
    // unitId is set first, so the next exchange on the timer thread already goes to the new id.
    unitId = newId;
    // Once any real id has been seen this stays true, even after hidId returns to -1.
    wasAttached = wasAttached || newId != -1;
    kind = getDeviceKind (hid, newId);
    // The old unit is released before another is opened; a device of neither kind, or -1, is not
    // opened.
    open.reset();

    if (kind != DeviceKind::None)
        open = std::make_unique<HidDevices::ScopedOpen> (hid, newId);

    // newId equals hidId here, so devicesChanged always goes on to refresh.
    devicesChanged (newId);
}

void Vel2::devicesChanged (int id)
{
    // Add and remove events for other devices are ignored; an event for this id refreshes and
    // rechecks polling.
    if (id != hidId.get())
        return;

    refresh();

    if (pollingEnabled.get() && kind != DeviceKind::None)
    {
        // The timer restarts only when it is not already at 500 ms, so repeated events keep its
        // phase.
        if (getTimerInterval() != pollPeriodMs)
            startTimer (pollPeriodMs);
    }
    else
    {
        stopTimer();
    }
}
