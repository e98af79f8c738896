/*
 * Draws a battery outline with a level bar whose width follows the charge, and writes the charge
 * in percent to its right. Any change of the battery property repaints it.
 */
#include "ui/settings/Vel2BatteryIndicator.h"

#include "UiResources.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "ui/widgets/EmbeddedDrawable.h"

Vel2Settings::Vel2BatteryIndicator::Vel2BatteryIndicator()
    : outline (loadDrawable (UiResources::battery_outline_svg, UiResources::battery_outline_svgSize)),
      level (loadDrawable (UiResources::battery_level_svg, UiResources::battery_level_svgSize))
{
    battery.changed.connect ([this] (juce::uint8) { repaint(); });
}

Vel2Settings::Vel2BatteryIndicator::~Vel2BatteryIndicator() = default;

// Example: 50 percent gives 50 * 24 / 100 = 12 pixels of bar; 150 is clamped to 100 and gives the
// full 24.
float Vel2Settings::Vel2BatteryIndicator::getLevelWidth (juce::uint8 percent)
{
    // A unit may report more than 100: the bar never goes past a full battery's.
    return (float) (juce::jmin ((int) percent, 100) * 24) / 100.0f;
}

void Vel2Settings::Vel2BatteryIndicator::paint (juce::Graphics& g)
{
    // Centres the 21-pixel-tall outline vertically; the bar sits 3 pixels inside it at x 8.
    const auto y0 = (float) (getHeight() - 21) * 0.5f;
    outline->drawWithin (g, {5.0f, y0, 36.0f, 21.0f}, juce::RectanglePlacement::centred, 1.0f);

    const auto levelWidth = getLevelWidth (battery.get());

    // At 0 percent no bar is drawn at all.
    if (levelWidth > 0.0f)
        level->drawWithin (g, {8.0f, y0 + 3.0f, levelWidth, 15.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);

    g.setFont (makeFont (FontStyle::regular, 14.0f));
    g.setColour (getColour (0));
    g.drawText (juce::String ((int) battery.get()) + "%",
                48,
                0,
                getWidth() - 48,
                getHeight(),
                juce::Justification::centredLeft,
                true);
}
