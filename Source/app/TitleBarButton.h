#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A title-bar button of the program's own windows: the title bar's grey behind a light glyph
    that dims while the mouse is over it or the button is disabled. */
class TitleBarButton : public juce::Button
{
public:
    TitleBarButton();

    /** The glyph's colour: light grey, dimmed while disabled or hovered. */
    static juce::Colour getGlyphColour (bool enabled, bool mouseOver);

protected:
    /** The glyph to fill for a button of this size. */
    virtual juce::Path getGlyph (float width, float height) const = 0;

private:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TitleBarButton)
};
