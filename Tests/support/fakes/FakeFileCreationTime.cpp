/*
 * Keeps creation times per full path and a log of calls, both behind one mutex; files never set
 * read as 0.
 */
#include "support/fakes/FakeFileCreationTime.h"

void FakeFileCreationTime::set (const juce::File& file, juce::int64 milliseconds)
{
    const std::lock_guard<std::mutex> guard (lock);
    times[file.getFullPathName()] = milliseconds;
}

std::vector<FakeFileCreationTime::Call> FakeFileCreationTime::getCalls() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return calls;
}

juce::int64 FakeFileCreationTime::getCreationTimeMs (const juce::File& file)
{
    // The thread is looked up before the lock is taken, and calls from threads that are not
    // juce::Thread objects are logged under a fixed placeholder name.
    auto* thread = juce::Thread::getCurrentThread();
    const std::lock_guard<std::mutex> guard (lock);
    calls.push_back ({file, thread != nullptr ? thread->getThreadName() : juce::String ("(not a juce::Thread)")});
    const auto found = times.find (file.getFullPathName());
    return found != times.end() ? found->second : 0;
}
