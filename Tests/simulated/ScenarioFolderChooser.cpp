/*
 * Answers each folder request with the shared answer's folder, counting the request and creating
 * that folder first.
 */
#include "simulated/ScenarioFolderChooser.h"

#include <juce_events/juce_events.h>

ScenarioFolderChooser::ScenarioFolderChooser (std::shared_ptr<Answer> answerToGive) : answer (std::move (answerToGive))
{
}

void ScenarioFolderChooser::chooseFolder (const juce::String&,
                                          const juce::File&,
                                          std::function<void (const juce::File&)> chosen)
{
    ++answer->timesAsked;

    // A folder the user picks exists; the scenario only names it.
    if (answer->folder != juce::File())
        answer->folder.createDirectory();

    // The callback runs from the message loop after chooseFolder returns, with the folder copied
    // as it was when asked.
    juce::MessageManager::callAsync ([folder = answer->folder, chosen = std::move (chosen)] { chosen (folder); });
}
