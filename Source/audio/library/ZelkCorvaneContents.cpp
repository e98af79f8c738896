#include "audio/library/ZelkCorvaneContents.h"

#include "audio/formats/UGGEncoderAudioFormatReader.h"
#include "audio/library/PeakFilePath.h"

#include <algorithm>

namespace
{
constexpr int stopWaitMs = 500;

juce::File folderFromText (const juce::String& text)
{
    return text.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

/** Whether the folder holds any file at all; stops at the first, since this runs on the message thread. */
bool holdsAnyFile (const juce::File& folder)
{
    return juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles) != juce::RangedDirectoryIterator();
}
} // namespace

ZelkCorvaneContents::ZelkCorvaneContents (juce::AudioFormatManager& formatsToUse,
                                          std::unique_ptr<FileCreationTime> creationTimeToUse)
    : juce::Thread ("Zelk Corvane Contents"), formats (formatsToUse), ownCreationTime (std::move (creationTimeToUse)),
      creationTime (ownCreationTime != nullptr ? *ownCreationTime : FileCreationTime::system())
{
    self = this; // made here, on the message thread, so that the scan only ever copies it
    folderConnection = folder.changed.connectMethod (this, &ZelkCorvaneContents::folderChanged);
}

ZelkCorvaneContents::~ZelkCorvaneContents()
{
    folder.changed.disconnect (folderConnection);

    // The scan reads this object, so it must be over before anything goes; it is never killed.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
    masterReference.clear();
}

void ZelkCorvaneContents::stop()
{
    JUCE_ASSERT_MESSAGE_THREAD

    ++generation;
    restartPending = false;
    signalThreadShouldExit();
    waitForThreadToExit (stopWaitMs);
    loading.set (false);
}

const std::vector<RecordingEntry>& ZelkCorvaneContents::getEntries() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    return entries;
}

const RecordingEntry& ZelkCorvaneContents::getSelectedRecording() const
{
    static const RecordingEntry none;
    const auto index = selectedIndex.get();
    return juce::isPositiveAndBelow (index, entries.size()) ? entries[(size_t) index] : none;
}

void ZelkCorvaneContents::folderChanged (juce::String newFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The selection is remembered before the list goes, so that a rescan can find it again. While
    // an earlier folder change still waits for its result, what it remembered stays.
    const auto index = selectedIndex.get();

    if (juce::isPositiveAndBelow (index, entries.size()))
        rememberedPath = entries[(size_t) index].path;
    else if (!awaitingResult)
        rememberedPath = {};

    stop();

    entries.clear();

    awaitingResult = true;
    itemsChanged.emit (-1);

    const auto folderToScan = folderFromText (newFolder);
    loading.set (holdsAnyFile (folderToScan));
    startScan ({folderToScan, generation});
}

void ZelkCorvaneContents::startScan (ScanRequest scan)
{
    // A scan that did not end within the wait is left to finish; the new one starts when its
    // (dropped) result arrives.
    if (isThreadRunning())
    {
        pendingScan = scan;
        restartPending = true;
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        request = scan;
    }

    startThread();
}

void ZelkCorvaneContents::run()
{
    ScanRequest scan;

    {
        const std::lock_guard<std::mutex> guard (lock);
        scan = request;
    }

    auto found = scanFolder (scan.folder);

    std::sort (found.begin(),
               found.end(),
               [] (const RecordingEntry& a, const RecordingEntry& b)
               { return a.fileTimeMs != b.fileTimeMs ? a.fileTimeMs > b.fileTimeMs : a.path < b.path; });

    juce::MessageManager::callAsync (
        [weak = self, generation = scan.generation, found = std::move (found)]() mutable
        {
            if (auto* contents = weak.get())
                contents->scanFinished (generation, std::move (found));
        });
}

std::vector<RecordingEntry> ZelkCorvaneContents::scanFolder (const juce::File& folderToScan)
{
    std::vector<RecordingEntry> found;

    if (!folderToScan.isDirectory())
        return found;

    for (const auto& item : juce::RangedDirectoryIterator (folderToScan, false, wildcard, juce::File::findFiles))
    {
        if (threadShouldExit())
            break;

        // Names match without regard to case, but the peaks name is made with case: a name the
        // rule leaves as it is ("take.ugg") would otherwise be its own peaks file.
        const auto recording = item.getFile();
        const auto peaks = getPeakFilePath (recording.getFullPathName());

        if (peaks != recording.getFullPathName() && juce::File (peaks).existsAsFile())
            found.push_back (makeEntry (recording));
    }

    return found;
}

RecordingEntry ZelkCorvaneContents::makeEntry (const juce::File& recording)
{
    RecordingEntry entry;
    entry.name = recording.getFileNameWithoutExtension();
    entry.path = recording.getFullPathName();

    if (std::unique_ptr<juce::AudioFormatReader> reader{formats.createReaderFor (recording)})
    {
        if (reader->sampleRate > 0.0)
            entry.durationSeconds = (float) ((double) reader->lengthInSamples / reader->sampleRate);

        if (auto* recordingReader = dynamic_cast<zelk::UGGEncoderAudioFormat::Reader*> (reader.get()))
            entry.isUncompressed = recordingReader->isPCM;
    }

    entry.fileTimeMs = creationTime.getCreationTimeMs (recording);
    return entry;
}

void ZelkCorvaneContents::scanFinished (int scanGeneration, std::vector<RecordingEntry> found)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // This result comes from the thread that is still ending: the scan that waited can go now.
    if (restartPending && scanGeneration == request.generation)
    {
        waitForThreadToExit (-1);
        restartPending = false;
        startScan (pendingScan);
    }

    if (scanGeneration != generation)
        return;

    entries = std::move (found);

    awaitingResult = false;

    const auto match = std::find_if (
        entries.begin(), entries.end(), [this] (const RecordingEntry& entry) { return entry.path == rememberedPath; });
    selectedIndex.set (match != entries.end() ? (int) (match - entries.begin()) : -1);
    loading.set (false);
    itemsChanged.emit ((int) entries.size());
}
