#pragma once

#include "ui/export/FolderChooser.h"

#include <memory>

/**
    The folder dialog of the simulated program: no window opens; it answers, a moment later as a
    dialog does, with the folder that the scenario named last ("answerFolder"), or as a cancel
    while it named none. The answer is shared with whoever sets it, so the export pop-over may own
    the chooser. Message thread only.
*/
class ScenarioFolderChooser : public FolderChooser
{
public:
    /** What every dialog answers until it is set again: a folder, or File() for a cancel. */
    struct Answer
    {
        juce::File folder;
        int timesAsked = 0;
    };

    explicit ScenarioFolderChooser (std::shared_ptr<Answer> answerToGive);

    void chooseFolder (const juce::String& title,
                       const juce::File& initialFolder,
                       std::function<void (const juce::File&)> chosen) override;

private:
    std::shared_ptr<Answer> answer;
};
