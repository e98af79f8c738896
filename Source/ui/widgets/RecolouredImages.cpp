/*
 * Builds a drawable button's eight state images from two icons whose ink is opaque black. Each
 * icon is copied for its down and disabled states, and the black ink in each copy is replaced with
 * that state's colour. Normal and over states share one drawable, and disabled images get the
 * normal or on colour at alpha 0x7f. A null icon yields null copies, so its states get no image.
 */
#include "ui/widgets/RecolouredImages.h"

namespace
{
const juce::Colour ink (0xff000000);

std::unique_ptr<juce::Drawable> copyOf (const std::unique_ptr<juce::Drawable>& icon)
{
    // A null icon gives a null copy, and the later recolour calls skip it.
    return icon != nullptr ? icon->createCopy() : nullptr;
}

void recolour (const std::unique_ptr<juce::Drawable>& icon, juce::Colour colour)
{
    // A transparent colour leaves the ink black rather than making it invisible.
    if (icon != nullptr && !colour.isTransparent())
        icon->replaceColour (ink, colour);
}

/** The icon in its colour, and the disabled copy in that colour at half alpha. */
void recolourWithDisabled (const std::unique_ptr<juce::Drawable>& icon,
                           const std::unique_ptr<juce::Drawable>& disabled,
                           juce::Colour colour)
{
    // With a transparent colour, neither the icon nor its disabled copy is recoloured, so both
    // stay black.
    if (icon == nullptr || colour.isTransparent())
        return;

    recolour (icon, colour);
    // 0x7f is about half of the full alpha of 255.
    recolour (disabled, colour.withAlpha ((juce::uint8) 0x7f));
}
} // namespace

void setRecolouredImages (juce::DrawableButton& target,
                          std::unique_ptr<juce::Drawable> normalIcon,
                          std::unique_ptr<juce::Drawable> onIcon,
                          juce::Colour normalColour,
                          juce::Colour onColour,
                          juce::Colour downColour)
{
    // The copies are made before the normal icon is recoloured, so they still hold black ink for
    // their own colours to replace.
    auto down = copyOf (normalIcon);
    auto disabled = copyOf (normalIcon);
    recolour (down, downColour);
    recolourWithDisabled (normalIcon, disabled, normalColour);

    auto downOn = copyOf (onIcon);
    auto disabledOn = copyOf (onIcon);
    recolourWithDisabled (onIcon, disabledOn, onColour);
    recolour (downOn, downColour);

    target.setImages (normalIcon.get(),
                      normalIcon.get(),
                      down.get(),
                      disabled.get(),
                      onIcon.get(),
                      onIcon.get(),
                      downOn.get(),
                      disabledOn.get());
}
