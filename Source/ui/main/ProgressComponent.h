#pragma once

#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "ui/main/ProgressLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The content of the progress window: a title, a message, a progress bar and a button, placed
    by fractions of the height and dressed by the window's style record. It follows the window's
    three Properties: the style, whether the bar shows, and the progress (outside 0 to 1 the bar
    runs its indeterminate animation).
*/
class ProgressComponent : public juce::Component, private juce::Button::Listener
{
public:
    ProgressComponent (Property<ProgressLookAndFeel>& style, Property<bool>& showBar, Property<double>& progress);
    ~ProgressComponent() override;

    /** Runs what the current style gives the button, when the button shows. */
    void pressButton();

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getTitleLabel() { return title; }
    juce::Label& getMessageLabel() { return message; }
    juce::ProgressBar& getBar() { return bar; }
    juce::TextButton& getButton() { return button; }

private:
    void buttonClicked (juce::Button*) override;
    void applyStyle (const ProgressLookAndFeel& r);
    static void applyText (juce::Label& label, const juce::String& text, const juce::Font& font, juce::Colour colour);

    Property<ProgressLookAndFeel>& style;
    Property<bool>& showBar;
    Property<double>& progress;
    juce::Label title, message;
    double shownProgress = -1.0; // what the bar shows; before the bar, which reads it
    juce::ProgressBar bar{shownProgress};
    juce::TextButton button;
    ScopedConnection styleConnection, showBarConnection, progressConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressComponent)
};
