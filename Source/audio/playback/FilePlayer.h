#pragma once

#include "audio/playback/Player.h"
#include "audio/streams/FileInputAudioStream.h"

/**
    Plays one recording: a real-time file input stream decodes and resamples it on the background
    thread, the audio thread pulls it block by block, and a 50 ms timer on the message thread
    ends or loops playback at the end of the file and publishes `playing` and `position`. A new
    output rate keeps the play position at the same moment of the recording.
*/
class FilePlayer : public Player
{
public:
    FilePlayer (juce::TimeSliceThread& backgroundThread, juce::AudioFormatManager& formatManager);
    ~FilePlayer() override;

    /** Path of the recording; empty for none. A new path stops and rewinds first. */
    Property<juce::String> file;
    /** Start again at the end. */
    Property<bool> looping{false};
    /** The sample position as a fraction of the length. */
    Property<float> position{0.0f};

    /** Moves the transport to this output sample; what the stream already queued is heard first. */
    void setPosition (std::uint64_t sample);

    /** Moves to this fraction of the length (clamped to 0..1). */
    void seekToFraction (float fraction);

    /** The length in output samples, exact; 0 without a readable file. */
    std::uint64_t getLengthInSamples() const;

    /** The length at the output rate; 0 without a readable file or rate. */
    float getLengthInSeconds() const;

private:
    void timerCallback() override;
    void fileChanged();
    void outputRateChanged (double newRate);
    void moveTo (std::uint64_t sample);
    bool hasReachedEnd() const;
    void updatePositionProperty();

    FileInputAudioStream& stream;
    int fileConnection = -1;
    int rateConnection = -1;
    double positionRate; // the rate that samplePosition counts in

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePlayer)
};
