#pragma once

#include "device/Property.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FilePlayer;

/**
    The bar under the waveform: play/pause between the jumps to the previous and the next marker
    while a recording is loaded, the maker's mark otherwise. The jump targets belong to the right
    panel and are kept current by the marker strip; noJumpTarget turns a jump off.
*/
class TransportPanel : public juce::Component, private juce::Button::Listener
{
public:
    TransportPanel (FilePlayer& player, Property<std::uint64_t>& nextTarget, Property<std::uint64_t>& previousTarget);
    ~TransportPanel() override;

    juce::DrawableButton& getPlayButton() { return playButton; }
    juce::DrawableButton& getNextButton() { return nextButton; }
    juce::DrawableButton& getPreviousButton() { return previousButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void buttonClicked (juce::Button* button) override;
    void onFileChanged (const juce::String& path);

    FilePlayer& player;
    Property<std::uint64_t>& nextTarget;
    Property<std::uint64_t>& previousTarget;
    juce::DrawableButton playButton{{}, juce::DrawableButton::ImageStretched};
    juce::DrawableButton nextButton{{}, juce::DrawableButton::ImageStretched};
    juce::DrawableButton previousButton{{}, juce::DrawableButton::ImageStretched};
    std::unique_ptr<juce::Drawable> logo;
    ScopedConnection fileConnection, playingConnection, nextConnection, previousConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportPanel)
};
