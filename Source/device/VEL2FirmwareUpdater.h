#pragma once

#include "device/FirmwareImages.h"
#include "device/HidDevices.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "device/Vel2.h"
#include "device/Vel2Job.h"
#include "device/Vel2Loader.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** The firmware updater's states. */
enum class VEL2FirmwareUpdaterState : int
{
    Idle = 0,
    WaitForDevice = 1,
    ReadOtaOffset = 2,
    UploadLoader = 3,
    CheckLoader = 4,
    WriteMainImage = 5,
    WriteRadioImage = 6,
    UploadOta = 7,
    Restart = 8,
    Failed = 9,
    Done = 10
};

/**
    Brings a transmitter or receiver to the firmware the program carries. On a time-slice thread of
    its own ("Firmware Updater") it waits for the unit, reads where its over-the-air upload should
    resume, uploads the loader programs, verifies and writes the main and radio images block by
    block, streams the over-the-air image and restarts the unit: one step every 500 ms (paced on
    the transport's clock), each state with its retries and time limits, rebooting the unit where
    a step needs a fresh start. A failed update ends with a reboot.

    Set hidId, connect to the Signals and call start() on the message thread; progress and finished
    arrive there. A build that carries the placeholder firmware refuses every unit that is not
    simulated before writing anything to it.
*/
class VEL2FirmwareUpdater : public Vel2Job<VEL2FirmwareUpdaterState>
{
public:
    using State = VEL2FirmwareUpdaterState;

    /** The images of the firmware archive, each found by parts of its entry's name. */
    using ImageType = FirmwareImageType;

    struct Options
    {
        /** Where the private working folder "ZELKVEL2" is made; empty: the system's temporary folder. */
        juce::File temporaryRoot;
        /** Only for tests whose units are all simulated: lets the placeholder firmware reach them. */
        bool unitsAreSimulated = false;
        /** An archive to use in place of the embedded one (tests); empty: the embedded archive. */
        juce::MemoryBlock archive;
    };

    /** Opens the archive, makes the empty working folder and starts the thread. Message thread. */
    explicit VEL2FirmwareUpdater (HidDevices& hid);
    VEL2FirmwareUpdater (HidDevices& hid, Options options);
    ~VEL2FirmwareUpdater() override;

    /** Starts updating the unit named by hidId; emits started at once with the first state. Message thread. */
    void start();

    /** Vel2::sendCommand on the updater's transport (the session's firmware test asks through it). Any thread. */
    std::optional<Vel2::CommandReport> sendCommand (juce::uint8 letter, int id, juce::uint32 timeoutMs);

    /** A stream over the first archive entry whose name has every part of the type's name; null when none. */
    std::unique_ptr<juce::InputStream> openImage (ImageType type) const;

    /** The working folder: made empty at construction, never used. */
    const juce::File& getTemporaryFolder() const { return tempFolder; }

    /** The transport the updater talks through (the session's firmware test opens units on it). */
    HidDevices& getHidDevices() const { return hid; }

    Property<double> progress{0.0};

private:
    using Processor = Vel2Loader::Processor;

    bool isOverTime (State current) override;
    void step (State current) override; // the updater's thread only
    int waitAfterStep() override;
    void ending (State final) override;
    void ended (State final) override;

    void succeed (State next);
    void retryAfterReboot();
    void retryOtaAfterReboot();
    void hidIdChanged (int id);

    bool isUnitPresent() const;
    void reboot();
    void pause (int milliseconds);

    bool readOtaOffset();
    bool isLoaderReady();
    bool uploadLoader();
    bool writeImage (Processor processor);
    bool uploadOta();
    bool finishOta();

    void setProgress (double value);
    void addProgress (double step, double limit);

    const Options options;
    std::unique_ptr<juce::ZipFile> archive;
    juce::File tempFolder;
    juce::String serialNumber;
    Vel2::DeviceKind kind = Vel2::DeviceKind::None;
    juce::uint32 otaOffsetReply = 0; // where the unit said its over-the-air upload should resume
    int retries = 0;

    // Counts failed over-the-air uploads across reboots, which the other retries do not survive.
    int otaFailures = 0;
    // Set by start() on the message thread before the thread takes the update.
    bool refused = false;
    double progressValue = 0.0;
    ScopedConnection hidIdConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEL2FirmwareUpdater)
};
