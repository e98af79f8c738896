#pragma once

#include "device/HidDevices.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>

/**
    The base of the objects that mirror one connected unit (a receiver or a transmitter).

    Its Properties hold the unit's values; every change of a writable one becomes a parameter
    write on HID report 9. While `pollingEnabled` is set and the unit's kind is known, the unit is
    polled every 500 ms on the high-resolution timer's thread; what a poll reads is applied on
    the message thread with `echoSuppress` raised, so that listeners that test the flag do not
    send the value straight back. A value written after a poll began reading keeps what was
    written: the poll's reading of it may be older than the write.

    Each request/reply pair runs under this object's mutex (then the transport's), so a setter
    on the message thread waits for a poll of the same unit that is under way.
*/
class Vel2 : public juce::HighResolutionTimer
{
public:
    /** The unit's kind, from its USB product id. */
    enum class DeviceKind : int
    {
        Receiver = 0,
        Transmitter = 1,
        None = 2
    };

    /** Which of the receiver's two gains is on the wire. */
    enum class OutputGainMode : int
    {
        Coarse = 0,
        Fine = 1
    };

    /** The receiver's gain in coarse steps. */
    enum class OutputCoarseGain : int
    {
        Low = 0,
        Mid = 1,
        High = 2
    };

    /** The receiver's gain in fine steps, 0 to 10. */
    enum class OutputFineGain : int
    {
        Lowest = 0,
        Highest = 10
    };

    /** The transmitter's LED brightness, as the raw byte the unit takes. */
    enum class LEDsBrightnessType : juce::uint8
    {
        Bright = 0xDF,
        Mid = 0xFE
    };

    /** Parameter ids every unit knows. */
    struct Param
    {
        static constexpr juce::uint8 battery = 0;
        static constexpr juce::uint8 clock = 1;
        static constexpr juce::uint8 name = 3;
        static constexpr juce::uint8 markerButton = 10;
    };

    /** The report that carries parameters, its payload size and the largest value. */
    static constexpr juce::uint8 parameterReportId = 9;
    static constexpr int parameterReportSize = 27;
    static constexpr int maxValueSize = 25;
    static constexpr juce::uint8 setRequest = 0;
    static constexpr juce::uint8 getRequest = 1;
    static constexpr juce::uint8 acknowledged = 'A';

    /** Commands on report 1 (eight bytes: the command letter, then its payload). */
    static constexpr juce::uint8 commandReportId = 1;
    static constexpr int commandSize = 8;
    using CommandReport = std::array<juce::uint8, commandSize>;

    /** The letters of the report-1 commands. */
    struct Command
    {
        static constexpr juce::uint8 storage = 'Q';         // payload 0: show the storage as a drive, 1: stop
        static constexpr juce::uint8 format = 'J';          // erases the recordings storage
        static constexpr juce::uint8 reboot = 'R';          // restarts the unit
        static constexpr juce::uint8 beginUpdate = 'S';     // a firmware update begins
        static constexpr juce::uint8 readOtaOffset = 'O';   // reply bytes 2 to 5: where the OTA upload resumes
        static constexpr juce::uint8 installOta = 'Z';      // the unit takes the uploaded OTA image and restarts
        static constexpr juce::uint8 endUpdate = '7';       // the restarted unit ends the update
        static constexpr juce::uint8 mainImageQuery = '8';  // reply byte 2: non-zero when its image is present
        static constexpr juce::uint8 radioImageQuery = '6'; // reply byte 2: zero when nothing is pending
    };

    /** Reply waits of a write and of a read. */
    static constexpr juce::uint32 setReplyTimeoutMs = 250;
    static constexpr juce::uint32 getReplyTimeoutMs = 2000;
    static constexpr int pollPeriodMs = 500;

    /** The kind of the unit the transport knows under this id (None for any other device). */
    static DeviceKind getDeviceKind (HidDevices& hid, int id);

    /**
        The request and reply under every protocol of the unit: writes `request` as report
        reportId, then waits up to timeoutMs for the reply whose first byte echoes the request's
        and whose second is 'A', reading `size` bytes of it into reply. False when the write failed
        (then nothing is awaited) or no such reply came. Any thread.
    */
    static bool exchange (HidDevices& hid,
                          int id,
                          juce::uint8 reportId,
                          const juce::uint8* request,
                          juce::uint8* reply,
                          juce::uint8 size,
                          juce::uint32 timeoutMs);

    /** A report-1 command: the letter, then the payload (at most seven bytes), zero-filled. */
    static CommandReport makeCommand (juce::uint8 letter, std::initializer_list<juce::uint8> payload = {});

    /** Writes a report-1 command that the unit does not answer; false when the write failed. Any thread. */
    static bool
    writeCommand (HidDevices& hid, int id, juce::uint8 letter, std::initializer_list<juce::uint8> payload = {});

    /** Sends a report-1 command and waits up to timeoutMs for its acknowledgement: the reply, or empty. Any thread. */
    static std::optional<CommandReport>
    sendCommand (HidDevices& hid, int id, juce::uint8 letter, juce::uint32 timeoutMs);

    explicit Vel2 (HidDevices& hid);
    ~Vel2() override;

    /** Writes a value (at most 25 bytes); true when the unit acknowledged it within 250 ms. */
    bool setParameter (juce::uint8 id, const void* data, juce::uint8 size);

    /** Reads size bytes of a value; true when the unit answered within 2000 ms. On failure out is untouched. */
    bool getParameter (juce::uint8 id, void* out, juce::uint8 size);

    /** Reads a 25-byte text value; texts the unit marks as unset or that hold other than ASCII give "". */
    bool readStringParameter (juce::String& out, juce::uint8 id);

    /** Reads battery and clock (any thread) and posts them to the message thread; false when a read failed. */
    virtual bool poll();

    /** Reads every value of the unit on the message thread and applies it. */
    virtual void refresh();

    /** Writes a name shorter than 25 UTF-8 bytes; a longer one is not sent. True when the unit took it. */
    virtual bool setName (juce::String newName);

    /** Writes the clock, unless a polled value is being applied. */
    virtual void setClock (juce::uint32 seconds);

    /** Writes the button's marker setting. */
    virtual void setMarkerButton (juce::uint8 on);

    DeviceKind getKind() const { return kind; }

    /**
        Holds this unit's request/reply slot: no poll or setter of this object talks to the unit
        until the lock goes. For another request/reply exchange with the same unit (the firmware
        queries), whose reply a poll would otherwise read and drop.
    */
    std::unique_lock<std::mutex> lockRequests() { return std::unique_lock<std::mutex> (mutex); }

    Property<int> hidId{-1};
    Property<bool> pollingEnabled{false};
    Property<juce::String> name;
    Property<juce::uint8> battery{0};
    Property<juce::uint32> clock{0};
    Property<juce::uint8> markerButton{0};

protected:
    /** Raised on the message thread while polled values are applied. */
    bool echoSuppress = false;

    /** Runs `apply` on the message thread with echoSuppress raised, unless this object is gone by then. */
    void postPolledValues (std::function<void()> apply);

    /** Within a posted `apply`: true when the parameter was written after the poll began reading,
        so that the value the poll read must not replace what the program sent. */
    bool isWrittenSincePoll (juce::uint8 id) const;

    /** One-byte forms of setParameter and getParameter. */
    bool setByte (juce::uint8 id, juce::uint8 value) { return setParameter (id, &value, 1); }
    bool getByte (juce::uint8 id, juce::uint8& value) { return getParameter (id, &value, 1); }

private:
    void hiResTimerCallback() override;
    void hidIdChanged (int newId);
    void devicesChanged (int id);
    void nameChanged (const juce::String& newName);
    bool exchangeParameter (juce::uint8 id,
                            juce::uint8 request,
                            const void* value,
                            juce::uint8 valueSize,
                            juce::uint32 timeoutMs,
                            void* out,
                            juce::uint8 outSize);
    bool readString (juce::String& out, juce::uint8 id, bool& rejected);

    HidDevices& hid;
    juce::uint8 reply[parameterReportSize] = {};
    std::mutex mutex;
    std::atomic<int> unitId{-1}; // hidId's value for the timer thread
    std::atomic<juce::uint64> writesMade{0};
    std::array<std::atomic<juce::uint64>, 16> latestWrites{}; // writesMade after each parameter's last write
    std::atomic<juce::uint64> writesBeforePoll{0};            // writesMade when the latest poll began
    juce::uint64 writesBeforeAppliedPoll = 0;                 // the same for the poll being applied
    std::unique_ptr<HidDevices::ScopedOpen> open;
    DeviceKind kind = DeviceKind::None;
    bool applyingUndecodedName = false;
    /** A name given while the unit was away (hidId -1): written when the unit is back, instead of
        taking the unit's old name then. Message thread. */
    std::optional<juce::String> nameForReturn;
    bool wasAttached = false; // hidId has named a unit
    ScopedConnection addedConnection, removedConnection;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Vel2)
    juce::WeakReference<Vel2> self;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2)
};
