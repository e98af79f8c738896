#pragma once

#include "audio/library/MarkerList.h"
#include "ui/waveform/JumpTarget.h"
#include "ui/waveform/WaveformPanel.h"

/**
    The marker strip over the bars: a flag and a line for each of the recording's markers, read
    from its peaks-and-markers file. It also keeps the transport's jump targets current: the
    nearest marker before and after the play position (the start and the end of the recording
    when there is none; noJumpTarget at the very start and at the very end, where there is nowhere to go).
*/
class WaveformPanel::Markers : public juce::Component
{
public:
    Markers (FilePlayer& player,
             juce::AudioFormatManager& formatManager,
             Property<std::uint64_t>& nextJumpTarget,
             Property<std::uint64_t>& previousJumpTarget);

    Property<int> playHeadX{0};
    /** The play position in output samples. */
    Property<std::uint64_t> position{0};
    Property<double> pixelsPerMs{0.0};

    /** The markers in output samples, ascending. */
    const MarkerList& getMarkers() const { return markers; }

    /** The range of marker indexes that paint draws; -1 each without markers. */
    int getFirstVisible() const { return firstVisible; }
    int getLastVisible() const { return lastVisible; }

    /** The x of a marker at this output sample, right of the play head when after the position. */
    float getMarkerX (std::uint64_t sample) const;

    void paint (juce::Graphics& g) override;

private:
    void loadMarkers (const juce::String& path);
    void updateTargets();

    FilePlayer& player;
    juce::AudioFormatManager& formatManager;
    Property<std::uint64_t>& nextTarget;
    Property<std::uint64_t>& previousTarget;
    MarkerList markers;
    int firstVisible = -1;
    int lastVisible = -1;
    ScopedConnection fileConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Markers)
};
