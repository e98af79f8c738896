#pragma once

#include "audio/library/RecordingEntry.h"
#include "device/Property.h"
#include "device/Signal.h"
#include "platform/FileCreationTime.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

/**
    Lists the recordings on a transmitter's drive. Whenever `folder` changes, the folder is scanned
    on the thread "Zelk Corvane Contents": every "*.UGG" file that has its peaks-and-markers
    companion becomes an entry with its duration, creation time and compression, newest first.
    The list is replaced on the message thread when the scan ends; a scan overtaken by a newer
    folder is dropped, and the selected recording keeps its place by path across a rescan.

    Properties, the signal and the list belong to the message thread.
*/
class ZelkCorvaneContents : private juce::Thread
{
public:
    /** Opens recordings with the given formats; creation times come from the machine when null. */
    explicit ZelkCorvaneContents (juce::AudioFormatManager& formats,
                                  std::unique_ptr<FileCreationTime> creationTime = nullptr);
    ~ZelkCorvaneContents() override;

    /** Asks a running scan to end and waits up to 500 ms for it; its result is never shown. */
    void stop();

    /** The recordings of the last scan. Message thread only: the list changes only there, so the
        reference holds until the message thread next changes the folder or ends a scan. */
    const std::vector<RecordingEntry>& getEntries() const;

    /** The entry at `selectedIndex`, or an empty entry when the index names none. */
    const RecordingEntry& getSelectedRecording() const;

    /** The folder to scan; empty for none. */
    Property<juce::String> folder;
    /** True while a folder with files is being scanned. */
    Property<bool> loading{false};
    /** The selected entry's index, -1 for none; set by the user interface and after each scan. */
    Property<int> selectedIndex{-1};
    /** -1 when the list is emptied, the new count when a scan's result arrives. */
    Signal<int> itemsChanged;

private:
    struct ScanRequest
    {
        juce::File folder;
        int generation = 0;
    };

    void folderChanged (juce::String newFolder);
    void startScan (ScanRequest scan);
    void run() override;
    std::vector<RecordingEntry> scanFolder (const juce::File& folderToScan);
    RecordingEntry makeEntry (const juce::File& recording);
    void scanFinished (int generation, std::vector<RecordingEntry> found);

    juce::AudioFormatManager& formats;
    std::unique_ptr<FileCreationTime> ownCreationTime;
    FileCreationTime& creationTime;
    const juce::String wildcard{"*.UGG"};

    std::mutex lock;
    ScanRequest request; // what the thread scans; under the lock

    // Message thread only.
    std::vector<RecordingEntry> entries;
    int generation = 0;
    ScanRequest pendingScan;
    bool restartPending = false;
    bool awaitingResult = false;
    juce::String rememberedPath;
    int folderConnection = -1;

    juce::WeakReference<ZelkCorvaneContents> self;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZelkCorvaneContents)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkCorvaneContents)
};
