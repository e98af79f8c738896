/*
 * Draws marker flags over the waveform and works out the previous and next jump targets from them.
 * When the player's file changes, the markers are read from that file's peak file and sorted. Each
 * change of play-head x, position or scale then runs updateTargets, which finds the index range of
 * markers in view and writes both targets to the properties shared with the jump buttons. paint
 * draws only that range, placing each marker by its sample distance from the position.
 */
#include "ui/waveform/Markers.h"

#include "audio/library/PeakFilePath.h"
#include "audio/playback/FilePlayer.h"

#include <algorithm>

WaveformPanel::Markers::Markers (FilePlayer& filePlayer,
                                 juce::AudioFormatManager& formats,
                                 Property<std::uint64_t>& nextJumpTarget,
                                 Property<std::uint64_t>& previousJumpTarget)
    : player (filePlayer), formatManager (formats), nextTarget (nextJumpTarget), previousTarget (previousJumpTarget)
{
    // The visible range depends on all three: a new scale after a new file must not leave it stale.
    playHeadX.changed.connect ([this] (int) { updateTargets(); });
    position.changed.connect ([this] (std::uint64_t) { updateTargets(); });
    pixelsPerMs.changed.connect ([this] (double) { updateTargets(); });
    fileConnection = player.file.changed.connectMethodScoped (this, &Markers::loadMarkers);
}

void WaveformPanel::Markers::loadMarkers (const juce::String& path)
{
    markers = {};
    // The rate is read first; with no rate or no file the marker list stays empty.
    markers.sampleRate = player.sampleRate.get();

    if (path.isNotEmpty() && markers.sampleRate > 0.0)
        readMarkers (getPeakFilePath (path), markers, formatManager);

    // The files need not list them in order; the jump-target search needs them ascending.
    std::sort (markers.positions.begin(), markers.positions.end());
    updateTargets();
}

void WaveformPanel::Markers::updateTargets()
{
    const auto p = position.get();
    const auto n = player.getLengthInSamples();
    const auto& positions = markers.positions;
    auto next = n;
    std::uint64_t previous = 0;

    if (positions.empty())
    {
        firstVisible = lastVisible = -1;
    }
    else
    {
        const auto rate = player.sampleRate.get() / 1000.0;
        const auto k = pixelsPerMs.get();
        const auto playHead = (double) playHeadX.get();
        // Works out the view in samples from k pixels per ms and rate samples per ms. At 48
        // samples per ms, with the play head 100 px in and 0.5 px per ms, the view reaches back
        // 200 ms, or 9600 samples, before the position, clipped at 0. Without a scale the view
        // spans the whole file.
        const auto left = k > 0.0 ? std::max (0.0, (double) p - playHead / k * rate) : 0.0;
        const auto right = k > 0.0 ? (double) p + ((double) getRight() - playHead) / k * rate : (double) n;

        const auto firstAtLeft =
            std::partition_point (positions.begin(), positions.end(), [left] (auto m) { return (double) m < left; });
        const auto firstBeyond =
            std::partition_point (positions.begin(), positions.end(), [right] (auto m) { return (double) m <= right; });
        firstVisible = firstAtLeft == positions.end() ? 0 : (int) (firstAtLeft - positions.begin());
        lastVisible =
            firstBeyond == positions.end() ? (int) positions.size() - 1 : (int) (firstBeyond - positions.begin());
        firstVisible = std::min (firstVisible, lastVisible);

        // next is the first marker after the position, else the file's length; previous is the
        // last marker before it, else 0. With markers at 100 and 200, position 200 gives previous
        // 100 and next the length, and position 150 gives 100 and 200.
        const auto after = std::upper_bound (positions.begin(), positions.end(), p);
        const auto atOrAfter = std::lower_bound (positions.begin(), positions.end(), p);
        next = after == positions.end() ? n : *after;
        previous = atOrAfter == positions.begin() ? 0 : *std::prev (atOrAfter);
    }

    // At the very start there is nothing to go back to, and at the very end nothing ahead, so that
    // target becomes noJumpTarget.
    if (previous == 0 && p == 0)
        previous = noJumpTarget;

    if (next == p && p == n)
        next = noJumpTarget;

    previousTarget.set (previous);
    nextTarget.set (next);
    repaint();
}

float WaveformPanel::Markers::getMarkerX (std::uint64_t sample) const
{
    const auto rate = player.sampleRate.get();

    // With no sample rate, every marker is placed at the play head.
    if (rate <= 0.0)
        return (float) playHeadX.get();

    // Signed: markers after the position lie right of the play head.
    const auto offset = (double) position.get() - (double) sample;
    // pixelsPerMs × 1000 / rate is pixels per sample. At 0.5 px per ms and 48000 Hz, a marker 9600
    // samples before the position lies 100 px left of the play head.
    return (float) ((double) playHeadX.get() - pixelsPerMs.get() * 1000.0 * offset / rate);
}

void WaveformPanel::Markers::paint (juce::Graphics& g)
{
    if (markers.positions.empty() || firstVisible < 0 || lastVisible < 0 || pixelsPerMs.get() <= 0.0)
        return;

    g.setColour (juce::Colour (0xb3fc757f));

    for (auto i = firstVisible; i <= lastVisible; ++i)
    {
        const auto x = getMarkerX (markers.positions[(size_t) i]);
        juce::Path flag;
        // Each marker gets a 15 px flag at the top and a 2 px line down the full height.
        flag.addTriangle (x, 0.0f, x, 10.0f, x + 15.0f, 5.0f);
        g.fillPath (flag);
        g.fillRect (x, 0.0f, 2.0f, (float) getHeight());
    }
}
