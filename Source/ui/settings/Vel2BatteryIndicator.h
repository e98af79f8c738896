#pragma once

#include "device/Property.h"
#include "ui/settings/Vel2Settings.h"

/** A battery drawing filled to the unit's charge, with the charge in percent beside it. */
class Vel2Settings::Vel2BatteryIndicator : public juce::Component
{
public:
    Vel2BatteryIndicator();
    ~Vel2BatteryIndicator() override;

    /** The charge in percent; a change repaints. */
    Property<juce::uint8> battery{0};

    /** Width of the level bar at this charge: 24 pixels when full, and for any charge above 100. */
    static float getLevelWidth (juce::uint8 percent);

    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<juce::Drawable> outline, level;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2BatteryIndicator)
};
