#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Gives a drawable button its eight state images from two single-colour icons whose ink is opaque
    black: the normal icon (and the on icon) in their colours, half-transparent when disabled, and
    in the down colour while pressed. A transparent colour leaves the ink black; a missing icon
    leaves its states without an image.
*/
void setRecolouredImages (juce::DrawableButton& target,
                          std::unique_ptr<juce::Drawable> normalIcon,
                          std::unique_ptr<juce::Drawable> onIcon,
                          juce::Colour normalColour,
                          juce::Colour onColour,
                          juce::Colour downColour);
