#pragma once

// Uses the waveform panel: include it only from the app tests and the benchmarks, which link zc_app.

#include "audio/export/AudioExporter.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "audio/playback/FilePlayer.h"
#include "ui/waveform/JumpTarget.h"
#include "ui/waveform/Markers.h"
#include "ui/waveform/WaveformPanel.h"

#include <memory>

/**
    A waveform panel of 584 x 560 with the services it needs, on a background thread that never
    runs, so that the owner moves the play position itself. Register the formats before loading.
*/
struct WaveformPanelRig
{
    WaveformPanelRig() { panel->setSize (584, 560); }
    ~WaveformPanelRig() { panel.reset(); }

    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread{"Waveform Background"};
    FilePlayer player{thread, formats};
    ZelkCorvaneContents contents{formats};
    AudioExporter exporter{thread, formats};
    Property<std::uint64_t> nextTarget{noJumpTarget};
    Property<std::uint64_t> previousTarget{noJumpTarget};
    std::unique_ptr<WaveformPanel> panel =
        std::make_unique<WaveformPanel> (player, formats, nextTarget, previousTarget, exporter, contents);
};
