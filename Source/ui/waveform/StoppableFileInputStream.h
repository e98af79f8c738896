#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    A file stream that can be told to stop: before every read it asks `shouldStop`, and once that
    says yes it reads nothing more and counts as exhausted. A reader that parses its whole file as
    it opens (a long, damaged peaks file takes a while) then meets what looks like the end of the
    file and returns soon, so that the thread that opens it never has to be killed. It stays a
    juce::FileInputStream, which the peaks reader asks for.
*/
class StoppableFileInputStream : public juce::FileInputStream
{
public:
    StoppableFileInputStream (const juce::File& file, std::function<bool()> shouldStop);

    int read (void* destBuffer, int maxBytesToRead) override;
    bool isExhausted() override;

private:
    std::function<bool()> shouldStop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StoppableFileInputStream)
};
