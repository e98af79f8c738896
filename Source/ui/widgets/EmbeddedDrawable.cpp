#include "ui/widgets/EmbeddedDrawable.h"

std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size, juce::Colour from, juce::Colour to)
{
    auto drawable = loadDrawable (data, size);

    if (drawable != nullptr)
        drawable->replaceColour (from, to);

    return drawable;
}
