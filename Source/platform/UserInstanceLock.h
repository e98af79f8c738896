#pragma once

#include <juce_core/juce_core.h>

/**
    Keeps the program to one instance per user (not per machine): an exclusive lock on a file in
    the user's own runtime folder, held for as long as this object lives. The system lets go of it
    when the process ends, however it ends, so a crash leaves nothing stale behind.

    Another user's instance never holds this user's lock, and nobody else can take or block it,
    because the folder is private to the user. When no private folder can be had, the lock is
    unavailable and the program runs without it rather than not at all.
*/
class UserInstanceLock
{
public:
    /** Tries to take the lock `name` (a file name) in the folder; an empty folder gives an unavailable lock. */
    explicit UserInstanceLock (const juce::String& name, const juce::File& folder = findRuntimeFolder());
    ~UserInstanceLock();

    /** Whether another process (another instance of this user) holds the lock. */
    bool isHeldElsewhere() const { return heldElsewhere; }

    /** Whether this object holds the lock. */
    bool isHeld() const { return fd >= 0; }

    /** The runtime folder of this process's user: as below, from $XDG_RUNTIME_DIR and /tmp. */
    static juce::File findRuntimeFolder();

    /**
        `runtimeVariable` (the value of $XDG_RUNTIME_DIR) when it names a folder of this user's that
        only they may enter; otherwise "zelk-corvane-<uid>" in `sharedTemporary`, made private to the
        user when missing; an empty File when neither is such a folder.
    */
    static juce::File findRuntimeFolder (const juce::String& runtimeVariable, const juce::File& sharedTemporary);

private:
    int fd = -1;
    bool heldElsewhere = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserInstanceLock)
};
