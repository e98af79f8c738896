/*
 * Paints the play head as a 15-pixel-tall filled triangle across its full width, with a two-pixel
 * line centred below it.
 */
#include "ui/waveform/PlayHead.h"

#include "app/Palette.h"

void WaveformPanel::PlayHead::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    juce::Path pointer;
    pointer.addTriangle (0.0f, 0.0f, (float) w, 0.0f, (float) (w / 2), 15.0f);
    g.setColour (getColour (9));
    g.fillPath (pointer);
    g.fillRect (w / 2 - 1, 1, 2, std::max (0, h - 2));
}
