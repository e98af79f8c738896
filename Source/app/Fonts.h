#pragma once

#include <juce_graphics/juce_graphics.h>

/** The four embedded Arimo faces, by the style number every screen passes to makeFont. */
enum FontStyle
{
    bold = 0,
    boldItalic = 1,
    italic = 2,
    regular = 3
};

/** The shared typeface of a style (any number outside 0 to 3 is Regular), made from the embedded
    font on first use and kept until the program shuts down. */
juce::Typeface::Ptr getTypeface (int style);

/** A font of the style whose height in pixels is size x 1.1171875: the height a font of `size`
    points has on the desktop the layouts were drawn on (Arimo's ascent plus descent over its em).
    JUCE's own point height would make Arimo about 10.5 % taller and overflow the text boxes. */
juce::Font makeFont (int style, float size);
