#pragma once

#include "audio/export/ExportRequest.h"
#include "audio/export/ExportSettings.h"
#include "device/Property.h"
#include "device/Signal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/**
    Exports recordings, or ranges of them, to WAV or MP3 files on the background thread. Each
    source is decoded and converted to the chosen rate by an offline input stream and copied block
    by block into an output stream that writes the file; WAV files then get the recording's
    markers as cue chunks.

    `start` (message thread) hands over the requests; `finished` reports the end on the message
    thread once every file is complete and closed: Finished, Cancelled (every file of the export
    removed) or Failed (likewise; the source could not be read, the range or the settings make
    no file, or a write failed). An export never overwrites or appends to an existing file.
*/
class AudioExporter : private juce::TimeSliceClient
{
public:
    enum class State
    {
        Idle = 0,
        Preparing = 1,
        Rendering = 3,
        WritingMarkers = 4,
        Cancelled = 5,
        Finished = 6,
        Failed = 7
    };

    /** Each slice copies at most this many samples per file. */
    static constexpr int blockSize = 32768;

    AudioExporter (juce::TimeSliceThread& thread, juce::AudioFormatManager& formatManager);
    ~AudioExporter() override;

    /** Message thread, while Idle: exports one file per request with the current settings. */
    void start (const std::vector<ExportRequest>& requests);

    State getState() const { return state.load(); }

    /** The files of the current or last export, in request order (default Files for those not
        made); a cancelled or failed export has removed them. */
    const std::vector<juce::File>& getOutputFiles() const { return outputFiles; }

    /** The user's choices; read by start. */
    Property<ExportSettings> settings;
    /** Fraction done, 0 to 1. */
    Property<double> progress{0.0};
    /** Emitted by start with Preparing. */
    Signal<State> stateChanged;
    /** Emitted once at the end with Cancelled, Finished or Failed. */
    Signal<State> finished;

    /** Set from the message thread to stop the export; its files are removed. */
    std::atomic<bool> cancelRequested{false};

private:
    struct Job;

    int useTimeSlice() override;
    std::unique_ptr<Job> makeJob (const ExportRequest& request, const ExportSettings& chosen) const;
    void prepare();
    void render();
    void finishFiles();
    void discardFiles (State next);
    void complete (State reached);
    void closeOutputs();
    void postProgress (std::uint64_t done);

    juce::TimeSliceThread& thread;
    juce::AudioFormatManager& formatManager;

    std::atomic<State> state{State::Idle};
    std::mutex registration; // keeps start's registration and the idle slice's removal apart
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<juce::File> outputFiles; // message thread
    std::uint64_t totalSamples = 0;
    bool cancelled = false; // background thread: the export ended because of a cancel
    int exportNumber = 0;   // message thread: tells a completion from the export after it
    juce::AudioBuffer<float> blockBuffer{2, blockSize};
    juce::WeakReference<AudioExporter> weakThis; // the posted messages' liveness check

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioExporter)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioExporter)
};
