#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A 10 x 10 square in ink (opaque black): a single-colour icon as the interface recolours them. */
inline std::unique_ptr<juce::Drawable> makeInkIcon()
{
    auto icon = std::make_unique<juce::DrawablePath>();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    icon->setPath (square);
    icon->setFill (juce::Colours::black);
    return icon;
}
