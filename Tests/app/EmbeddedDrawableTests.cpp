#include "UiResources.h"
#include "ui/widgets/EmbeddedDrawable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Picture
{
    juce::String name;
    const char* data;
    int size;
};

/** Every SVG picture built into the program. */
std::vector<Picture> getEmbeddedPictures()
{
    std::vector<Picture> pictures;

    for (int i = 0; i < UiResources::namedResourceListSize; ++i)
    {
        const juce::String file (UiResources::originalFilenames[i]);

        if (!file.endsWithIgnoreCase (".svg"))
            continue;

        int size = 0;
        const auto* data = UiResources::getNamedResource (UiResources::namedResourceList[i], size);
        pictures.push_back ({file, data, size});
    }

    return pictures;
}

/** The view box that the SVG document states, read independently of the framework's parser. */
juce::Rectangle<float> readViewBox (const Picture& picture)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (picture.data, picture.size));

    if (xml == nullptr)
        return {};

    const auto numbers = juce::StringArray::fromTokens (xml->getStringAttribute ("viewBox"), " ,", "");

    if (numbers.size() != 4)
        return {};

    return {
        numbers[0].getFloatValue(), numbers[1].getFloatValue(), numbers[2].getFloatValue(), numbers[3].getFloatValue()};
}

/** Whether the bounds are the view box, give or take the rounding of the path arithmetic. */
::testing::AssertionResult isViewBox (juce::Rectangle<float> bounds, juce::Rectangle<float> viewBox)
{
    const auto near = [] (float a, float b) { return std::abs (a - b) < 0.01f; };

    if (near (bounds.getX(), viewBox.getX()) && near (bounds.getY(), viewBox.getY()) &&
        near (bounds.getRight(), viewBox.getRight()) && near (bounds.getBottom(), viewBox.getBottom()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "bounds " << bounds.toString() << ", view box " << viewBox.toString();
}
} // namespace

// A picture is placed by its view box, whatever margin its ink leaves: drawn within a box or
// fitted into a button, its view box fills the place the layout gives it.
TEST (EmbeddedDrawable, EveryPictureIsPlacedByItsViewBox)
{
    const auto pictures = getEmbeddedPictures();
    ASSERT_GE (pictures.size(), 40u);

    for (const auto& picture : pictures)
    {
        SCOPED_TRACE (picture.name.toStdString());
        const auto viewBox = readViewBox (picture);
        ASSERT_FALSE (viewBox.isEmpty());

        const auto drawable = loadDrawable (picture.data, picture.size);
        ASSERT_NE (drawable, nullptr);
        EXPECT_TRUE (isViewBox (drawable->getDrawableBounds(), viewBox));
        EXPECT_TRUE (isViewBox (drawable->createCopy()->getDrawableBounds(), viewBox)) << "a copy, the same way";

        const auto recoloured = loadDrawable (picture.data, picture.size, juce::Colours::black, juce::Colours::red);
        ASSERT_NE (recoloured, nullptr);
        EXPECT_TRUE (isViewBox (recoloured->getDrawableBounds(), viewBox));
    }
}

// The view box adds nothing that shows: a picture drawn on a blank image leaves the margin
// outside its ink as it was.
TEST (EmbeddedDrawable, TheViewBoxItselfDrawsNothing)
{
    const auto drawable = loadDrawable (UiResources::transport_logo_svg, UiResources::transport_logo_svgSize);
    ASSERT_NE (drawable, nullptr);
    juce::Image image (juce::Image::ARGB, 51, 14, true);
    juce::Graphics g (image);
    drawable->drawWithin (g, {0.0f, 0.0f, 51.0f, 14.0f}, juce::RectanglePlacement::stretchToFit, 1.0f);

    auto clearPixels = 0;

    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 51; ++x)
            clearPixels += image.getPixelAt (x, y).getAlpha() == 0 ? 1 : 0;

    EXPECT_GT (clearPixels, 0);
}
