#pragma once

#include "ui/waveform/WaveformPanel.h"

/** A dark export button whose rounded corners can be limited to one side, so that two form one control. */
class WaveformPanel::ExportButton : public juce::Button
{
public:
    enum StyleType
    {
        Rounded = 0,
        RoundedLeft = 1,
        RoundedRight = 2
    };

    explicit ExportButton (const juce::String& text);

    Property<StyleType> style{Rounded};

    /** The width the text needs in the button's font, plus its margins. */
    int getIdealWidth() const;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportButton)
};
