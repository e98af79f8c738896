#pragma once

#include "device/Property.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain rectangle of one colour: section backgrounds and translucent overlays. */
class FillComponent : public juce::Component
{
public:
    explicit FillComponent (juce::Colour initialColour);
    ~FillComponent() override;

    /** The fill; a change repaints. */
    Property<juce::Colour> colour;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FillComponent)
};
