#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    A modal call-out box on the desktop that owns its content, as JUCE's launchAsynchronously
    makes one, and like it dismisses itself when the program leaves the foreground, but not
    while `staysOpen` answers true. That lets a form in the bubble wait on a dialog of another
    process (the desktop's folder dialog) and still be there when the dialog is cancelled.
*/
class CallOutBubble : public juce::ModalComponentManager::Callback, private juce::Timer
{
public:
    /** Shows the content pointing at the area (screen coordinates). The modal manager owns the
        bubble; a dismissal (click outside, Escape, exitModalState) deletes it with the content. */
    static juce::CallOutBox& launch (std::unique_ptr<juce::Component> content,
                                     juce::Rectangle<int> area,
                                     std::function<bool()> isInForeground,
                                     std::function<bool()> staysOpen);

    void modalStateFinished (int) override {}

private:
    CallOutBubble (std::unique_ptr<juce::Component> content,
                   juce::Rectangle<int> area,
                   std::function<bool()> isInForeground,
                   std::function<bool()> staysOpen);

    void timerCallback() override;

    std::unique_ptr<juce::Component> content;
    juce::CallOutBox box;
    std::function<bool()> isInForeground;
    std::function<bool()> staysOpen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CallOutBubble)
};
