/*
 * Holds one Recordings list built on the scanner and stretches it over the whole panel on every
 * resize; the panel itself paints opaque.
 */
#include "ui/devices/RecordingListPanel.h"

#include "app/Palette.h"

RecordingListPanel::RecordingListPanel (ZelkCorvaneContents& scanner)
    : contents (scanner), recordings (std::make_unique<Recordings> (contents))
{
    setOpaque (true);
    addAndMakeVisible (*recordings);
}

RecordingListPanel::~RecordingListPanel() = default;

void RecordingListPanel::paint (juce::Graphics& g)
{
    g.fillAll (getColour (21));
}

void RecordingListPanel::resized()
{
    recordings->setBounds (getLocalBounds());
}
