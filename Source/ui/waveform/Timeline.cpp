/*
 * Paints the ruler by walking ticks from just left of the strip to its right edge. Each tick's x
 * and millisecond are derived from the play-head x, the position and the scale. Each tick gets its
 * elapsed time and, when the recording has a start time, the time of day. Every input property
 * repaints on change.
 */
#include "ui/waveform/Timeline.h"

#include "app/Fonts.h"
#include "app/Palette.h"
#include "ui/widgets/TimeTexts.h"

#include <cmath>

WaveformPanel::Timeline::Timeline (Property<juce::int64>& recordingStartMs) : startTime (recordingStartMs)
{
    setOpaque (true);
    playHeadX.changed.connect ([this] (int) { repaint(); });
    positionMs.changed.connect ([this] (std::uint64_t) { repaint(); });
    pixelsPerMs.changed.connect ([this] (double) { repaint(); });
    tickSeconds.changed.connect ([this] (int) { repaint(); });
    startTimeConnection = startTime.changed.connectScoped ([this] (juce::int64) { repaint(); });
}

void WaveformPanel::Timeline::paint (juce::Graphics& g)
{
    g.setColour (getColour (22));
    g.fillRect (g.getClipBounds());

    const auto k = pixelsPerMs.get();
    const auto seconds = tickSeconds.get();

    if (k <= 0.0 || seconds <= 0)
        return;

    const auto playHead = (double) playHeadX.get();
    const auto position = (double) positionMs.get();
    const auto tickMs = (double) seconds * 1000.0;
    const auto tickPx = tickMs * k;

    // Signed: the first tick lies left of the strip, and near the start before the recording.
    auto x = std::fmod (playHead - std::fmod (position, tickMs) * k, tickPx) - tickPx;
    // Inverts x = playHeadX + (m - positionMs) × k. With playHead 400, position 12500 ms, 10 s
    // ticks and k 0.01, tickPx is 100 and x starts at fmod(400 - 25, 100) - 100 = -25, so m =
    // -30000. The walk then reaches x 375 at m 10000.
    auto m = position - (playHead - x) / k;
    const auto right = getWidth();
    const auto elapsedFont = makeFont (regular, 14.0f);
    const auto clockFont = makeFont (regular, 10.0f);

    for (; (int) x < right; x += tickPx, m += tickMs)
    {
        // Ticks before the recording's start are skipped, but x and m still advance past them.
        if (std::llround (m) < 0)
            continue;

        const auto labelX = (int) x + 4;
        // Each label may use the gap up to the next tick.
        const auto labelWidth = (int) tickPx - 4;
        g.setColour (getColour (10));
        g.fillRect ((float) x, 0.0f, 1.0f, 28.0f);

        const auto sec = (float) (m / 1000.0);
        g.setColour (getColour (11));
        g.setFont (elapsedFont);
        g.drawText (formatTime (sec, false, false), labelX, 1, labelWidth, 27, juce::Justification::bottomLeft, true);

        // A recording whose drive keeps no creation time (0) has no time of day to show.
        if (startTime.get() == 0)
            continue;

        const juce::Time moment (startTime.get() + (juce::int64) (sec * 1000.0f));
        g.setFont (clockFont);
        // Drawn from the same top in a taller, bottom-aligned box, so the time of day sits under
        // the elapsed time.
        g.drawText (moment.toString (false, true, true, true),
                    labelX,
                    1,
                    labelWidth,
                    39,
                    juce::Justification::bottomLeft,
                    true);
    }
}
