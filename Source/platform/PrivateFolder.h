#pragma once

#include <juce_core/juce_core.h>

/**
    Makes an empty folder that only the current user can enter, in place of whatever the path held.
    An old folder is deleted with its contents without following symbolic links (a link is removed,
    never what it points to). Fails, leaving nothing of ours, when the path cannot be made a fresh
    folder of this user (for example another user's entry in a shared temporary folder).
*/
bool recreatePrivateFolder (const juce::File& folder);
