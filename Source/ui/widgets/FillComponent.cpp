/*
 * Fills its whole bounds with the colour property and repaints whenever that property changes.
 */
#include "ui/widgets/FillComponent.h"

FillComponent::FillComponent (juce::Colour initialColour) : colour (initialColour)
{
    colour.changed.connect ([this] (juce::Colour) { repaint(); });
}

FillComponent::~FillComponent() = default;

void FillComponent::paint (juce::Graphics& g)
{
    g.fillAll (colour.get());
}
