#pragma once

#include "ui/waveform/WaveformPanel.h"

/** The fixed play head: a gold pointer at the top and a two-pixel line down the view. */
class WaveformPanel::PlayHead : public juce::Component
{
public:
    PlayHead() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayHead)
};
