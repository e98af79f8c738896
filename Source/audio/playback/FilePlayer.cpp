#include "audio/playback/FilePlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

FilePlayer::FilePlayer (juce::TimeSliceThread& backgroundThread, juce::AudioFormatManager& formatManager)
    : Player (std::make_unique<FileInputAudioStream> (
          backgroundThread, formatManager, FileInputAudioStream::Pacing::RealTime)),
      stream (static_cast<FileInputAudioStream&> (*source)), positionRate (sampleRate.get())
{
    // Connected before the stream follows `file`, so that a new path stops and rewinds the
    // transport before the stream opens the file.
    fileConnection = file.changed.connect ([this] (juce::String) { fileChanged(); });
    stream.file.bindTo (file);
    stream.sampleRate.bindTo (sampleRate);
    stream.blockSize.bindTo (blockSize);
    // After the stream, which starts again from the beginning at a new rate.
    rateConnection = sampleRate.changed.connect ([this] (double rate) { outputRateChanged (rate); });
}

FilePlayer::~FilePlayer()
{
    stopTimer();
    file.changed.disconnect (fileConnection);
    sampleRate.changed.disconnect (rateConnection);
    source.reset(); // the stream follows this player's Properties, so it goes first
}

void FilePlayer::setPosition (std::uint64_t sample)
{
    if (sample != samplePosition.load())
        moveTo (sample);
}

void FilePlayer::moveTo (std::uint64_t sample)
{
    const auto wasRunning = running.exchange (false); // the audio thread stops pulling
    stream.setPosition (sample, FileInputAudioStream::Queued::Keep);
    samplePosition = sample;
    updatePositionProperty();
    running = wasRunning;
}

void FilePlayer::seekToFraction (float fraction)
{
    // A click left of the start or right of the end must not make a position out of range.
    const auto clamped = juce::jlimit (0.0f, 1.0f, fraction);
    setPosition ((std::uint64_t) ((float) getLengthInSamples() * clamped));
}

std::uint64_t FilePlayer::getLengthInSamples() const
{
    return stream.getLengthInDeliveredSamples();
}

float FilePlayer::getLengthInSeconds() const
{
    const auto rate = sampleRate.get();
    return rate > 0.0 ? (float) ((double) getLengthInSamples() / rate) : 0.0f;
}

void FilePlayer::timerCallback()
{
    if (hasReachedEnd())
    {
        // Without a length there is nothing to loop: a looping player on an unreadable file stops.
        if (looping.get() && getLengthInSamples() > 0)
            setPosition (0);
        else
            stop();
    }

    playing.set (running.load());
    updatePositionProperty();

    if (!playing.get())
        stopTimer();
}

void FilePlayer::fileChanged()
{
    rewind();
}

void FilePlayer::outputRateChanged (double newRate)
{
    // The position counts output samples: at another rate the same moment is another count. Without a rate
    // nothing plays, so there is no moment to keep.
    const auto oldRate = std::exchange (positionRate, newRate);
    const auto seconds = oldRate > 0.0 ? (double) samplePosition.load() / oldRate : 0.0;
    const auto sample = newRate > 0.0 ? (std::uint64_t) std::llround (seconds * newRate) : 0;

    // Always moved, even to the same count: the stream has just gone back to the beginning.
    moveTo (std::min (sample, getLengthInSamples()));
}

bool FilePlayer::hasReachedEnd() const
{
    if (samplePosition.load() >= getLengthInSamples())
        return true;

    // The stream delivers whole blocks that need not add up to whole device blocks, and a seek
    // may start anywhere: what remains when nothing more comes is less than one device block,
    // which the audio thread never pulls.
    return stream.isExhausted() &&
           stream.getNumReady() < (std::int64_t) juce::jmax ((std::uint64_t) 1, blockSize.get());
}

void FilePlayer::updatePositionProperty()
{
    const auto length = getLengthInSamples();
    position.set (length > 0 ? (float) samplePosition.load() / (float) length : 0.0f);
}
