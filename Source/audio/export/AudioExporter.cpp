#include "audio/export/AudioExporter.h"

#include "audio/export/NewFile.h"
#include "audio/formats/LAMEEncoderAudioFormat.h"
#include "audio/formats/MarkerChunks.h"
#include "audio/library/PeakFilePath.h"
#include "audio/streams/FileInputAudioStream.h"
#include "audio/streams/FileOutputAudioStream.h"

#include <juce_events/juce_events.h>

#include <cmath>

struct AudioExporter::Job
{
    juce::String sourcePath;
    juce::File outputFile; // created by this export; default when none was
    std::unique_ptr<FileInputAudioStream> input;
    std::unique_ptr<FileOutputAudioStream> output;
    std::uint64_t samplesDone = 0;
    std::uint64_t startSample = 0;
    std::uint64_t endSample = 0;
    int numChannels = 0;
    bool usable = false; // the source opened, the range holds samples and the file was created

    std::uint64_t getLength() const { return endSample - startSample; }
    bool isComplete() const { return samplesDone >= getLength(); }
};

namespace
{
// Milliseconds to output samples (truncated), held inside [0, length].
std::uint64_t toSamples (std::int64_t milliseconds, std::uint64_t rate, std::uint64_t length)
{
    if (milliseconds <= 0 || rate == 0)
        return 0;

    if ((std::uint64_t) milliseconds > length / rate * 1000 + 1000)
        return length;

    return std::min ((std::uint64_t) milliseconds * rate / 1000, length);
}

// The MP3 writer's first quality index for the chosen bit rate (0, 128 kbit/s, for anything unknown).
int getQualityIndex (const ExportSettings& chosen)
{
    using zelk::LAMEEncoderAudioFormat;

    if (chosen.extension == ".wav")
        return 0;

    for (int index = 0; LAMEEncoderAudioFormat::getBitRateForQualityIndex (index) != 0; ++index)
        if (LAMEEncoderAudioFormat::getBitRateForQualityIndex (index) == chosen.bitrateKbps)
            return index;

    return 0;
}

// Every output carries this key: it tells the MP3 writer to write no seek table beside the file.
juce::StringPairArray getOutputMetadata()
{
    juce::StringPairArray metadata (true);
    metadata.set ("ignoreSeekTableKey", {});
    return metadata;
}
} // namespace

AudioExporter::AudioExporter (juce::TimeSliceThread& backgroundThread, juce::AudioFormatManager& formats)
    : thread (backgroundThread), formatManager (formats)
{
    weakThis = this; // made here, on the message thread; the background thread only copies it
}

AudioExporter::~AudioExporter()
{
    // Without the registration lock: the idle slice takes it while the thread holds its client lock.
    thread.removeTimeSliceClient (this);

    // An export cut short leaves no half-written file behind; a finished one stays.
    const auto current = state.load();

    if (current != State::Idle && current != State::Finished && current != State::Failed)
        discardFiles (State::Idle);

    jobs.clear();
}

void AudioExporter::start (const std::vector<ExportRequest>& requests)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (state == State::Idle); // the previous export has reported its end

    if (state != State::Idle)
        return;

    const auto chosen = settings.get();
    jobs.clear();
    outputFiles.clear();
    auto channels = blockBuffer.getNumChannels();

    for (auto& request : requests)
    {
        jobs.push_back (makeJob (request, chosen));
        outputFiles.push_back (jobs.back()->outputFile);

        // A source that makes no file has no say in the block: a damaged header may claim any count.
        if (jobs.back()->usable)
            channels = std::max (channels, jobs.back()->numChannels);
    }

    if (channels > blockBuffer.getNumChannels())
        blockBuffer.setSize (channels, blockSize);

    ++exportNumber;
    cancelled = false;
    progress.set (0.0);
    cancelRequested = false;

    {
        const std::lock_guard<std::mutex> guard (registration);
        state = State::Preparing;
        thread.addTimeSliceClient (this);
    }

    stateChanged.emit (State::Preparing);
}

std::unique_ptr<AudioExporter::Job> AudioExporter::makeJob (const ExportRequest& request,
                                                            const ExportSettings& chosen) const
{
    auto job = std::make_unique<Job>();
    job->sourcePath = request.sourcePath;

    job->input = std::make_unique<FileInputAudioStream> (thread, formatManager, FileInputAudioStream::Pacing::Offline);
    job->input->file.set (request.sourcePath);
    job->numChannels = job->input->getNumChannels();
    job->input->blockSize.set ((std::uint64_t) blockSize);
    job->input->sampleRate.set (chosen.sampleRate);

    job->output = std::make_unique<FileOutputAudioStream> (thread, formatManager);

    const auto rate = (std::uint64_t) std::llround (std::max (0.0, chosen.sampleRate));
    const auto length = job->input->getLengthInDeliveredSamples();
    job->startSample = toSamples (request.startMs.value_or (0), rate, length);
    job->endSample = request.endMs.has_value() ? toSamples (*request.endMs, rate, length) : length;

    // Nothing is created for a source, range or choice that cannot make a file.
    if (job->numChannels == 0 || rate == 0 || job->startSample >= job->endSample ||
        formatManager.findFormatForFileExtension (chosen.extension) == nullptr ||
        !juce::File::isAbsolutePath (request.destinationPath))
    {
        job->endSample = job->startSample;
        return job;
    }

    const juce::File destination (request.destinationPath);
    job->outputFile = createNewFile (getFileInFolder (destination.getParentDirectory(),
                                                      destination.getFileNameWithoutExtension() + chosen.extension));

    if (job->outputFile == juce::File())
        return job;

    auto& output = *job->output;
    output.metadata.set (getOutputMetadata());
    output.bitDepth.set (chosen.bitDepth);
    output.qualityIndex.set (getQualityIndex (chosen));
    output.numChannels.set ((std::uint64_t) job->numChannels);
    output.blockSize.set ((std::uint64_t) blockSize);
    output.sampleRate.set (chosen.sampleRate);
    output.file.set (job->outputFile.getFullPathName());
    job->usable = output.isOpen();
    return job;
}

int AudioExporter::useTimeSlice()
{
    auto current = state.load();

    if (cancelRequested &&
        (current == State::Preparing || current == State::Rendering || current == State::WritingMarkers))
    {
        cancelled = true;
        state = current = State::Cancelled;
    }

    switch (current)
    {
        case State::Idle:
        {
            const std::lock_guard<std::mutex> guard (registration);

            if (state == State::Idle)
                thread.removeTimeSliceClient (this);

            return 100;
        }
        case State::Preparing:
            prepare();
            break;
        case State::Rendering:
            render();
            break;
        case State::WritingMarkers:
            finishFiles();
            break;
        case State::Cancelled:
            discardFiles (State::Finished);
            break;
        case State::Finished:
        case State::Failed:
            complete (current);
            break;
    }

    return 0;
}

void AudioExporter::prepare()
{
    totalSamples = 0;

    for (auto& job : jobs)
    {
        if (!job->usable)
            return discardFiles (State::Failed);

        totalSamples += job->getLength();
        job->input->setPosition (job->startSample, FileInputAudioStream::Queued::Flush);
    }

    state = State::Rendering;
}

void AudioExporter::render()
{
    std::uint64_t done = 0;
    bool allComplete = true;

    for (auto& job : jobs)
    {
        auto& input = *job->input;
        auto& output = *job->output;

        if (input.hasReadError() || output.hasWriteFailed())
            return discardFiles (State::Failed);

        const auto remaining = job->getLength() - job->samplesDone;
        auto n = (std::int64_t) std::min (remaining, (std::uint64_t) blockSize);
        const auto ready = input.getNumReady();

        // An input may deliver a few samples fewer than its computed length: its end ends the range.
        if (ready < n && input.isExhausted())
        {
            n = ready;

            if (n == 0)
                job->endSample = job->startSample + job->samplesDone;
        }

        if (n > 0 && ready >= n && output.getFreeSpace() >= n)
        {
            juce::AudioBuffer<float> block (blockBuffer.getArrayOfWritePointers(), job->numChannels, (int) n);
            input.read (block);
            output.write (block);
            job->samplesDone += (std::uint64_t) n;
            done += (std::uint64_t) n;
        }

        allComplete = allComplete && job->isComplete();
    }

    postProgress (done);

    if (allComplete)
        state = State::WritingMarkers;
}

void AudioExporter::finishFiles()
{
    closeOutputs();

    for (auto& job : jobs)
        if (job->output->hasWriteFailed())
            return discardFiles (State::Failed);

    for (auto& job : jobs)
    {
        MarkerList markers;
        markers.sampleRate = job->input->sampleRate.get();
        readMarkers (getPeakFilePath (job->sourcePath), markers, formatManager);

        std::vector<std::uint64_t> inRange;

        for (auto position : markers.positions)
            if (position >= job->startSample && position <= job->endSample)
                inRange.push_back (position - job->startSample);

        markers.positions = std::move (inRange);

        if (!markers.positions.empty())
            writeMarkerChunks (job->outputFile.getFullPathName(), markers);
    }

    state = State::Finished;
}

void AudioExporter::closeOutputs()
{
    // Each output writes what it has queued and finishes its file.
    for (auto& job : jobs)
        job->output->reset();
}

void AudioExporter::discardFiles (State next)
{
    closeOutputs();

    for (auto& job : jobs)
        if (job->outputFile.existsAsFile())
            job->outputFile.deleteFile();

    state = next;
}

void AudioExporter::complete (State reached)
{
    const auto reported = cancelled ? State::Cancelled : reached;
    const auto number = exportNumber;
    cancelRequested = false;
    state = State::Idle; // before posting, so that a listener of `finished` may start the next export

    juce::MessageManager::callAsync (
        [safe = weakThis, number, reported]
        {
            if (safe == nullptr)
                return;

            // Inputs leave the thread; every output is already complete and closed.
            if (safe->exportNumber == number)
                safe->jobs.clear();

            safe->finished.emit (reported);

            if (safe != nullptr)
                safe->progress.set (1.0);
        });
}

void AudioExporter::postProgress (std::uint64_t done)
{
    if (done == 0 || totalSamples == 0)
        return;

    juce::MessageManager::callAsync (
        [safe = weakThis, fraction = (double) done / (double) totalSamples]
        {
            if (safe != nullptr)
                safe->progress.set (safe->progress.get() + fraction);
        });
}
