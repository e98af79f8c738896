#pragma once

#include "ui/waveform/WaveformPanel.h"

/**
    The ruler under the bars: a tick every `tickSeconds`, each with the elapsed time and the
    wall-clock time of that moment. A moment t ms into the recording lies at
    x = playHeadX + (t - positionMs) x pixelsPerMs.
*/
class WaveformPanel::Timeline : public juce::Component
{
public:
    explicit Timeline (Property<juce::int64>& recordingStartMs);

    Property<int> playHeadX{0};
    Property<std::uint64_t> positionMs{0};
    Property<double> pixelsPerMs{0.0};
    Property<int> tickSeconds{0};

    void paint (juce::Graphics& g) override;

private:
    Property<juce::int64>& startTime;
    ScopedConnection startTimeConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Timeline)
};
