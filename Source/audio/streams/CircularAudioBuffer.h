#pragma once

#include "audio/streams/AudioStream.h"

/**
    A single-reader, single-writer ring of multichannel samples. The indexes are atomic, so one
    thread may write while another reads without a lock; reset and setNumChannels need both sides
    to be still.

    Channels are paired from the first: with unequal counts the side with fewer channels repeats
    its last one. A block with fewer channels than the ring reads the average of the ring's
    channels; a block with more reads the ring's signal at full level on each; writing into a ring
    with more channels spreads the block's level over them.

    Storage is allocated only by the constructor and setNumChannels: reading and writing never
    allocate.
*/
class CircularAudioBuffer : public AudioStream
{
public:
    /** A ring of ringSize slots (it holds ringSize - 1 samples) of numChannels channels. */
    CircularAudioBuffer (int ringSize, int numChannels);

    std::int64_t getFreeSpace() override;
    void write (const juce::AudioBuffer<float>& block) override;
    std::int64_t getNumReady() override;
    void read (juce::AudioBuffer<float>& block) override;
    void reset() override;

    /** Empties the ring and gives it this many channels (reallocating only when they change). */
    void setNumChannels (int numChannels);

    int getNumChannels() const { return buffer.getNumChannels(); }

private:
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> buffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircularAudioBuffer)
};
