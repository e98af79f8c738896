#include "ui/devices/OtherDevices.h"

#include "UiResources.h"
#include "app/Fonts.h"
#include "app/Palette.h"
#include "device/ZelkCorvaneSession.h"
#include "ui/widgets/EmbeddedDrawable.h"
#include "ui/widgets/ReadOnlyText.h"

OtherDevices::OtherDevices (ZelkCorvaneSession& deviceSession, Property<int>& selected)
    : session (deviceSession), selectedDeviceId (selected)
{
    setUpReadOnlyText (sentence, juce::Justification::centredLeft);
    // Presses anywhere on the row reach the row.
    sentence.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sentence);
    setOpaque (true);

    devicesConnection = session.devicesChanged.connectScoped ([this] (bool) { updateCount(); });
    updateCount();
    lookAndFeelChanged();
}

OtherDevices::~OtherDevices() = default;

void OtherDevices::updateCount()
{
    otherCount = (int) session.getOrderedDeviceIds().size() - 1;
    sentence.setText (juce::translate (otherCount == 1 ? "other device connected" : "other devices connected"), true);
    resized();
    repaint();
}

void OtherDevices::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double click clears nothing: its first may have been low on a tile,
    // whose selection collapsed the list and slid this row under the pointer.
    if (e.getNumberOfClicks() > 1)
        return;

    selectedDeviceId.set (-1);
}

void OtherDevices::lookAndFeelChanged()
{
    chevron =
        loadDrawable (UiResources::chevron_svg, UiResources::chevron_svgSize, juce::Colour (0xff000000), getColour (5));
    setReadOnlyTextColour (sentence, getColour (5));
    repaint();
}

void OtherDevices::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto left = juce::jmin (w, 72);

    // Laid out at its width first, so that its height is that of the wrapped sentence.
    sentence.setBounds (left, 0, w - left, h);
    const auto t = sentence.getTextHeight() + 5;
    sentence.setBounds (left, (h - t) / 2, w - left, t);
}

void OtherDevices::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.fillAll (getColour (6));

    // Pointing left: the right-pointing chevron drawn mirrored, in the box (w - 45, ..) of the mirror.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated ((float) w, 0.0f));
        chevron->drawWithin (
            g, {(float) w - 45.0f, (float) (h - 22) * 0.5f, 20.57f, 22.0f}, juce::RectanglePlacement::centred, 1.0f);
    }

    const auto badgeX = juce::jmin (w, 50);
    const juce::Rectangle<int> badge (badgeX, (h - 22) / 2, juce::jmin (w - badgeX, 22), 22);
    g.setColour (getColour (5));
    g.fillEllipse (badge.toFloat());
    g.setColour (getColour (6));
    g.setFont (makeFont (FontStyle::bold, 12.0f));
    g.drawText (juce::String (otherCount), badge, juce::Justification::centred, true);
}
