/*
 * Implements the ring over a juce::AbstractFifo, which hands out the one or two index ranges each
 * write or read covers, over one AudioBuffer sized to the fifo. Write and read both mix rather
 * than copy: they clear the destination, then addFrom each channel pair that forEachChannelPair
 * yields, scaled by a gain.
 */
#include "audio/streams/CircularAudioBuffer.h"

namespace
{
/** Calls pair (a, b) from (0, 0) on, each index held at its side's last channel, until both are. */
template <typename Pair>
void forEachChannelPair (int numA, int numB, Pair&& pair)
{
    if (numA <= 0 || numB <= 0)
        return;

    // With 3 ring channels and 1 block channel the pairs are (0,0), (1,0), (2,0); with equal
    // counts, (i,i) for each i.
    for (int a = 0, b = 0;; a = juce::jmin (a + 1, numA - 1), b = juce::jmin (b + 1, numB - 1))
    {
        pair (a, b);

        if (a == numA - 1 && b == numB - 1)
            return;
    }
}
} // namespace

CircularAudioBuffer::CircularAudioBuffer (int ringSize, int numChannels) : fifo (ringSize)
{
    setNumChannels (numChannels);
}

std::int64_t CircularAudioBuffer::getFreeSpace()
{
    return fifo.getFreeSpace();
}

std::int64_t CircularAudioBuffer::getNumReady()
{
    return fifo.getNumReady();
}

void CircularAudioBuffer::write (const juce::AudioBuffer<float>& block)
{
    // What exceeds the free space is dropped, so the scope's two sizes add up to n.
    const auto n = juce::jmin (block.getNumSamples(), fifo.getFreeSpace());
    const auto scope = fifo.write (n);
    const auto ringChannels = buffer.getNumChannels();
    const auto blockChannels = block.getNumChannels();

    for (int channel = 0; channel < ringChannels; ++channel)
    {
        // addFrom accumulates, so the slots are cleared first or the previous lap's samples would
        // sum into the new ones.
        buffer.clear (channel, scope.startIndex1, scope.blockSize1);
        buffer.clear (channel, scope.startIndex2, scope.blockSize2);
    }

    if (ringChannels == 0 || blockChannels == 0)
        return;

    // Ring 2 and block 1 give 0.5, so each ring channel gets half the block; ring 1 and block 2
    // give 0.5, so the ring holds their average.
    const auto gain =
        (float) juce::jmin (ringChannels, blockChannels) / (float) juce::jmax (ringChannels, blockChannels);

    forEachChannelPair (
        ringChannels,
        blockChannels,
        [&] (int ringChannel, int blockChannel)
        {
            buffer.addFrom (ringChannel, scope.startIndex1, block, blockChannel, 0, scope.blockSize1, gain);
            buffer.addFrom (
                ringChannel, scope.startIndex2, block, blockChannel, scope.blockSize1, scope.blockSize2, gain);
        });
}

void CircularAudioBuffer::read (juce::AudioBuffer<float>& block)
{
    const auto n = juce::jmin (block.getNumSamples(), fifo.getNumReady());
    const auto scope = fifo.read (n);
    const auto ringChannels = buffer.getNumChannels();
    const auto blockChannels = block.getNumChannels();

    // Clearing leaves silent whatever n does not cover, and lets several ring channels sum into
    // one block channel.
    block.clear();

    if (ringChannels == 0 || blockChannels == 0)
        return;

    // Ring 2 and block 1 give 0.5, so the block gets their average; ring 1 and block 2 give 1, so
    // each block channel gets the ring's channel at full level.
    const auto gain = blockChannels < ringChannels ? (float) blockChannels / (float) ringChannels : 1.0f;

    forEachChannelPair (
        ringChannels,
        blockChannels,
        [&] (int ringChannel, int blockChannel)
        {
            block.addFrom (blockChannel, 0, buffer, ringChannel, scope.startIndex1, scope.blockSize1, gain);
            block.addFrom (
                blockChannel, scope.blockSize1, buffer, ringChannel, scope.startIndex2, scope.blockSize2, gain);
        });
}

void CircularAudioBuffer::reset()
{
    fifo.reset();
}

void CircularAudioBuffer::setNumChannels (int numChannels)
{
    reset();

    // A default buffer has no samples, so the constructor's call allocates; later calls reallocate
    // only when the channel count changes.
    if (buffer.getNumChannels() != numChannels || buffer.getNumSamples() != fifo.getTotalSize())
        buffer.setSize (numChannels, fifo.getTotalSize());
}
