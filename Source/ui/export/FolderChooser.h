#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Asks the user for a folder without blocking the message thread. The export pop-over talks to
    this interface, so that the desktop's dialog can be replaced where no user answers it.
*/
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;

    /** Shows a folder dialog with the title, starting in `initialFolder`; later calls `chosen` on
        the message thread once with the folder, or with File() when the user cancelled. */
    virtual void chooseFolder (const juce::String& title,
                               const juce::File& initialFolder,
                               std::function<void (const juce::File&)> chosen) = 0;
};
