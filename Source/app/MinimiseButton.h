#pragma once

#include "app/TitleBarButton.h"

/** The title bar's minimise button: one bar near the bottom, a fifth of the button's height thick. */
class MinimiseButton : public TitleBarButton
{
public:
    MinimiseButton() = default;

private:
    juce::Path getGlyph (float width, float height) const override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinimiseButton)
};
