/*
 * Runs a JUCE call-out box as a modal component whose callback is the bubble itself, so the modal
 * manager deletes the bubble, and with it the box and the content, once the box is dismissed. A
 * 200 ms timer polls the two predicates.
 */
#include "ui/export/CallOutBubble.h"

namespace
{
constexpr int foregroundCheckMilliseconds = 200;
}

juce::CallOutBox& CallOutBubble::launch (std::unique_ptr<juce::Component> content,
                                         juce::Rectangle<int> area,
                                         std::function<bool()> isInForeground,
                                         std::function<bool()> staysOpen)
{
    // Owned by the modal component manager from here on (enterModalState in the constructor).
    auto* bubble = new CallOutBubble (std::move (content), area, std::move (isInForeground), std::move (staysOpen));
    return bubble->box;
}

// content is declared before box, so it already exists when the box is built around it.
CallOutBubble::CallOutBubble (std::unique_ptr<juce::Component> c,
                              juce::Rectangle<int> area,
                              std::function<bool()> foreground,
                              std::function<bool()> open)
    : content (std::move (c)), box (*content, area, nullptr), isInForeground (std::move (foreground)),
      staysOpen (std::move (open))
{
    box.setVisible (true);
    // The box takes the keyboard focus, and this bubble becomes the modal callback that the
    // manager owns from here on.
    box.enterModalState (true, this);
    startTimer (foregroundCheckMilliseconds);
}

void CallOutBubble::timerCallback()
{
    // Dismissed only when the program is in the background and staysOpen answers false.
    if (!isInForeground() && !staysOpen())
        box.dismiss();
}
