#pragma once

#include "audio/streams/AudioStream.h"
#include "device/Property.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

/**
    The stream that writes its blocks to a file, through the registered format that the file's
    extension names, behind JUCE's threaded writer: the producer only fills a queue, and the disk
    writes run on the background thread. The stream counts the room left in that queue itself.

    Set the other Properties first and `file` last: setting `file` closes the open file (with every
    queued sample) and opens the new one. A file that cannot be created, an extension that no
    format claims or a writer the format refuses leave the stream closed with no free space.
*/
class FileOutputAudioStream : public AudioStream, private juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver
{
public:
    FileOutputAudioStream (juce::TimeSliceThread& thread, juce::AudioFormatManager& formatManager);
    ~FileOutputAudioStream() override;

    /** Path of the file to write; "" closes the current one. */
    Property<juce::String> file;
    Property<double> sampleRate{0.0};
    Property<std::uint64_t> numChannels{0};
    /** The producer's block size: the queue holds four blocks, at least 8192 samples. */
    Property<std::uint64_t> blockSize{0};
    /** Handed to the writer (keys compared without case). */
    Property<juce::StringPairArray> metadata{juce::StringPairArray (true)};
    Property<int> bitDepth{24};
    Property<int> qualityIndex{0};

    std::int64_t getFreeSpace() override { return freeSpace.load(); }

    /** Queues the block; a block with fewer channels than the file, or more samples than the
        free space, is dropped whole. */
    void write (const juce::AudioBuffer<float>& block) override;

    std::int64_t getNumReady() override { return 0; }
    void read (juce::AudioBuffer<float>&) override {}

    /** Finishes and closes the file with every queued sample, then forgets the path. */
    void reset() override;

    /** A writer exists: the file is open. */
    bool isOpen() const;

    /** Writing or finishing the current (or last) file failed: it is incomplete. */
    bool hasWriteFailed() const { return writeFailed.load(); }

    /** The samples the queue holds when empty; 0 while closed. */
    int getCapacity() const { return capacity.load(); }

private:
    class WatchedStream;

    void openFile (const juce::String& path);
    void closeWriter();
    std::unique_ptr<juce::AudioFormatWriter> createWriter (const juce::String& path);

    // Background thread, from the threaded writer once samples have reached the file.
    void addBlock (juce::int64 sampleNumberInSource,
                   const juce::AudioBuffer<float>& newData,
                   int startOffsetInBuffer,
                   int numSamples) override;
    void reset (int, double, juce::int64) override {}

    juce::TimeSliceThread& thread;
    juce::AudioFormatManager& formatManager;

    std::atomic<bool> writeFailed{false}; // set by the file stream inside the writer: outlives it
    mutable std::mutex lock;              // guards writer and writerChannels
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    int writerChannels = 0;
    std::atomic<int> capacity{0};
    std::atomic<std::int64_t> freeSpace{0};
    std::atomic<bool> closing{false};
    int fileId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileOutputAudioStream)
};
