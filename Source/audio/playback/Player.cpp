#include "audio/playback/Player.h"

Player::Player (std::unique_ptr<AudioStream> audioSource) : source (std::move (audioSource)) {}

Player::~Player()
{
    stopTimer();
}

void Player::play()
{
    if (running.load())
        rewind();

    running = true;
    startTimer (timerMilliseconds);
}

void Player::pause()
{
    running = false;
}

void Player::stop()
{
    rewind();
}

void Player::rewind()
{
    running = false;
    samplePosition = 0;
    source->reset();
}

void Player::getNextAudioBlock (juce::AudioBuffer<float>& block)
{
    if (!running.load())
        return;

    const auto numSamples = block.getNumSamples();
    auto position = samplePosition.load();

    if (source->getNumReady() < numSamples)
        return; // the decoder has not caught up, or the file has ended

    source->read (block);

    // A seek or rewind on the message thread meanwhile has set the position anew: keep theirs.
    samplePosition.compare_exchange_strong (position, position + (std::uint64_t) numSamples);
}
