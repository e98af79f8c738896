#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/**
    A stream of floating-point sample frames that one side writes and another reads, possibly on
    different threads. Counts are per channel. A stream that only produces answers 0 to
    getFreeSpace and ignores write; a stream that only consumes answers 0 to getNumReady and
    ignores read.
*/
class AudioStream
{
public:
    virtual ~AudioStream() = default;

    /** Samples that write accepts now. */
    virtual std::int64_t getFreeSpace() = 0;

    /** Appends the block's samples; what does not fit is dropped. */
    virtual void write (const juce::AudioBuffer<float>& block) = 0;

    /** Samples that read can deliver now. */
    virtual std::int64_t getNumReady() = 0;

    /** Fills the block from the front of the stream; what is not ready stays silent. */
    virtual void read (juce::AudioBuffer<float>& block) = 0;

    /** Forgets everything queued. */
    virtual void reset() = 0;
};
