#pragma once

#include "platform/FileCreationTime.h"

#include <map>
#include <mutex>
#include <vector>

/**
    Creation times set by the test, per file (0 for any other file), and a record of every call
    with the name of the thread that made it. Safe to use from any thread.
*/
class FakeFileCreationTime : public FileCreationTime
{
public:
    struct Call
    {
        juce::File file;
        juce::String threadName;
    };

    void set (const juce::File& file, juce::int64 milliseconds);

    /** Every call so far, in order. */
    std::vector<Call> getCalls() const;

    juce::int64 getCreationTimeMs (const juce::File& file) override;

private:
    mutable std::mutex lock;
    std::map<juce::String, juce::int64> times;
    std::vector<Call> calls;
};
