#include "ui/widgets/EmbeddedDrawable.h"

std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size)
{
    auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);

    // The framework places a drawing by the bounds of its ink. An invisible rectangle over the
    // whole view box makes the view box those bounds; copies keep it, and recolouring never
    // matches its fully transparent colours.
    if (auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get()))
    {
        auto viewBox = std::make_unique<juce::DrawableRectangle>();
        viewBox->setRectangle (juce::Parallelogram<float> (composite->getContentArea()));
        viewBox->setFill (juce::Colours::transparentBlack);
        viewBox->setStrokeFill (juce::Colours::transparentBlack);
        viewBox->setStrokeThickness (0.0f);
        composite->addAndMakeVisible (viewBox.release(), 0); // under the ink; the composite deletes it
    }

    return drawable;
}

std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size, juce::Colour from, juce::Colour to)
{
    auto drawable = loadDrawable (data, size);

    if (drawable != nullptr)
        drawable->replaceColour (from, to);

    return drawable;
}
