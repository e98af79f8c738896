#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The smallest rectangle within `area` that holds every pixel differing from `background`; empty when none does. */
inline juce::Rectangle<int> findInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    juce::Rectangle<int> ink;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({x, y, 1, 1});

    return ink;
}

/** Where a picture fitted and centred into `box` at full opacity leaves ink on `background`, within `area`. */
inline juce::Rectangle<int> findPictureInk (const juce::Drawable& picture,
                                            juce::Rectangle<float> box,
                                            juce::Colour background,
                                            juce::Rectangle<int> area)
{
    juce::Image image (juce::Image::ARGB, area.getRight(), area.getBottom(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    picture.drawWithin (g, box, juce::RectanglePlacement::centred, 1.0f);
    return findInk (image, area, background);
}
