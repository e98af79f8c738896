#pragma once

#include "audio/streams/AudioStream.h"
#include "audio/streams/CircularAudioBuffer.h"
#include "audio/streams/SampleRateRatio.h"
#include "device/Property.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <mutex>
#include <vector>

/**
    Decodes a file on the background thread into a ring of delivered samples, resampled to the
    consumer's rate, for a consumer on another thread (the player on the audio thread) or on the
    background thread itself (the exporter, which runs the stream offline: as fast as it can).

    Set file, sampleRate and blockSize (the consumer's); the stream then keeps a ring of four
    consumer blocks (at least 1024 samples) topped up in deliveries of half a ring. Positions and
    lengths seen by consumers are in delivered samples; the last delivery is padded with silence.

    The ring is written by the background thread and read by the consumer without a common lock,
    so the consumer never waits for a file read or a block copy; only reset, a flushing seek and a
    rebuild (new file, rate or block size) hold both sides back briefly.
*/
class FileInputAudioStream : public AudioStream, public juce::TimeSliceClient
{
public:
    /** How soon the background thread comes back to the stream. */
    enum class Pacing
    {
        RealTime, // for a consumer on another thread (the player): every few milliseconds
        Offline   // for the exporter, on the background thread itself: at once, as fast as it can
    };

    /** What a change of position does with the samples already queued. */
    enum class Queued
    {
        Keep, // they still come out first
        Flush // they are forgotten
    };

    FileInputAudioStream (juce::TimeSliceThread& thread, juce::AudioFormatManager& formatManager, Pacing pacing);
    ~FileInputAudioStream() override;

    /** Path of the file to read; an unreadable path leaves the stream without a file. */
    Property<juce::String> file;
    /** Rate of the delivered samples (the consumer's). */
    Property<double> sampleRate{0.0};
    /** The consumer's block size, in delivered samples. */
    Property<std::uint64_t> blockSize{0};

    std::int64_t getFreeSpace() override { return 0; }
    void write (const juce::AudioBuffer<float>&) override {}
    std::int64_t getNumReady() override;
    void read (juce::AudioBuffer<float>& block) override;

    /** Rewinds to the start and forgets what is queued. */
    void reset() override;

    /** Continues at this delivered sample, after what is queued or in its place. */
    void setPosition (std::uint64_t deliveredSample, Queued queued);

    /** The open file's length in its own samples; 0 without a file. */
    std::uint64_t getLengthInSamples() const;

    /** The open file's length in delivered samples, by the exact rate rule; 0 until prepared. */
    std::uint64_t getLengthInDeliveredSamples() const;

    /** The file's rate against the delivered rate. */
    SampleRateRatio getSampleRateRatio() const;

    /** File samples per delivered sample (1 until prepared). */
    double getRateRatio() const;

    /** The open file's channel count; 0 without a file. */
    int getNumChannels() const;

    /** A read from the file failed; nothing more arrives until the file is set again. */
    bool hasReadError() const;

    /** Nothing more will be delivered: the end is queued, the read failed, or there is nothing
        to read from. What is queued can still be read. */
    bool isExhausted() const;

protected:
    /** Background thread: reads and resamples one delivery and queues it when the ring has room. */
    int useTimeSlice() override;

private:
    void openFile (const juce::String& path);
    void prepare();
    void rewindTo (std::uint64_t deliveredSample);
    bool readNextDelivery();
    bool fillReadBuffer();
    void resample();
    void wake();
    bool isPrepared() const { return reader != nullptr && deliveryLength > 0; }

    juce::TimeSliceThread& thread;
    juce::AudioFormatManager& formatManager;
    const Pacing pacing;

    // Guards everything below except the ring's reading side: the reader and positions, the
    // buffers and interpolators, and the ring's writing side and its replacement.
    mutable std::mutex readerLock;
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::uint64_t lengthInSamples = 0;
    std::uint64_t deliveredLength = 0;
    std::uint64_t readPosition = 0;      // next file sample to read
    std::uint64_t deliveredPosition = 0; // delivered sample at which the next delivery starts
    bool blockDelivered = true;          // the last delivery is in the ring
    bool readError = false;
    SampleRateRatio ratio;
    int blockMilliseconds = 0;
    int deliveryLength = 0; // delivered samples per delivery; 0 while not prepared
    juce::AudioBuffer<float> readBuffer;
    int readBufferHeld = 0; // file samples (or the silence around the file) waiting at its front
    std::vector<float*> readPointers;
    std::vector<juce::LagrangeInterpolator> interpolators;
    bool interpolatorsPrimed = false; // false after a rewind, until the next delivery primes them
    double startFraction = 0.0;       // where in its file sample the rewind's delivered sample lies
    juce::AudioBuffer<float> resampledBuffer;

    // Taken by the reading side, and together with readerLock to reset or replace the ring.
    std::mutex ringLock;
    std::unique_ptr<CircularAudioBuffer> ring;

    int fileId = -1, sampleRateId = -1, blockSizeId = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileInputAudioStream)
};
