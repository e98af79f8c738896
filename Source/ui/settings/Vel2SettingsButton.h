#pragma once

#include "ui/settings/Vel2Settings.h"
#include "ui/widgets/ColouredDrawableButton.h"

/**
    The square icon button of one setting, with the setting's value written under the icon. A
    click flips its toggle state and tells the listener; the owner then shows the unit's value.
*/
class Vel2Settings::Vel2SettingsButton : public ColouredDrawableButton
{
public:
    Vel2SettingsButton();
    ~Vel2SettingsButton() override;

    /** Top of the value text. */
    static constexpr int textTop = 37;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2SettingsButton)
};
