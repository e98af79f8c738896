/*
 * Wraps a file input stream so that a supplied stop query, checked on every read and exhaustion
 * test, ends reading early.
 */
#include "ui/waveform/StoppableFileInputStream.h"

StoppableFileInputStream::StoppableFileInputStream (const juce::File& file, std::function<bool()> stopQuery)
    : juce::FileInputStream (file), shouldStop (std::move (stopQuery))
{
}

int StoppableFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    return shouldStop() ? 0 : juce::FileInputStream::read (destBuffer, maxBytesToRead);
}

bool StoppableFileInputStream::isExhausted()
{
    return shouldStop() || juce::FileInputStream::isExhausted();
}
