#pragma once

#include "audio/streams/AudioStream.h"
#include "device/Property.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/**
    The transport of a player: a running flag and a sample position that the audio thread reads
    and advances as it pulls blocks from the source, and the output device's rate and block size
    as Properties to bind to. Everything but getNextAudioBlock runs on the message thread; a timer
    there (see the derived player) publishes the state in `playing`.
*/
class Player : public juce::Timer
{
public:
    ~Player() override;

    /** Rate of the output device; the source delivers at this rate. */
    Property<double> sampleRate{48000.0};
    /** The output device's block size. */
    Property<std::uint64_t> blockSize{440};
    /** The published playing state, which follows the transport at the timer's next tick. */
    Property<bool> playing{false};

    /** Starts; while still starting (the state not yet published), starts again from the beginning. */
    void play();

    /** Stops where it is. */
    void pause();

    /** Stops and rewinds to the beginning. */
    void stop();

    /** Audio thread: fills the (silent) block from the source when a whole block is ready. */
    void getNextAudioBlock (juce::AudioBuffer<float>& block);

    /** The real transport state, ahead of `playing`. */
    bool isRunning() const { return running.load(); }

    /** Output samples played since the start of the file. */
    std::uint64_t getSamplePosition() const { return samplePosition.load(); }

protected:
    explicit Player (std::unique_ptr<AudioStream> source);

    /** Stops the transport, rewinds it and forgets what the source has queued. */
    void rewind();

    std::unique_ptr<AudioStream> source;
    std::atomic<bool> running{false};
    std::atomic<std::uint64_t> samplePosition{0};

    static constexpr int timerMilliseconds = 50;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Player)
};
