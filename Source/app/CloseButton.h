#pragma once

#include "app/TitleBarButton.h"

/** The title bar's close button: an X of two bars a fifth of the button's height thick. */
class CloseButton : public TitleBarButton
{
public:
    CloseButton() = default;

private:
    juce::Path getGlyph (float width, float height) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
};
