/*
 * Checks the embedded typefaces and the fonts made from them. Each of the four styles must resolve
 * to one shared Arimo typeface, and style numbers outside them fall back to regular. Font heights
 * must follow a fixed multiple of the requested size, and drawn capitals must come out at the size
 * the face's metrics give. inkRows renders text into an image and measures the rows holding opaque
 * ink, so the last test checks real drawing rather than reported metrics.
 */
#include "app/Fonts.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One row of the style table: the style constant passed to getTypeface and the style name the
// typeface must report. The name also becomes the test's name, with its spaces removed.
struct FaceCase
{
    int style;
    const char* styleName;
};

class EmbeddedFace : public ::testing::TestWithParam<FaceCase>
{
};

/** The rows an opaque glyph covers when drawn at the top of an image of its font's height. */
juce::Range<int> inkRows (const juce::Font& font, const juce::String& text)
{
    // Four extra rows keep ink slightly outside the reported height inside the image. At 28 points
    // the height is 31.28125, so the image gets 32 + 4 = 36 rows.
    const auto height = static_cast<int> (std::ceil (font.getHeight())) + 4;
    juce::Image image (juce::Image::ARGB, 200, height, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        // The baseline sits at the ascent, so the glyph's top lands near row 0, and x of 2 keeps
        // its left edge inside the image.
        g.drawSingleLineText (text, 2, static_cast<int> (font.getAscent()));
    }

    // Both stay -1 when no pixel passes the alpha threshold, which gives an empty range starting
    // at -1.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0x80)
            {
                top = top < 0 ? y : top;
                // bottom is one past the last inked row, so the range's length counts every row
                // from the first ink to the last, gaps included.
                bottom = y + 1;
            }

    return {top, bottom};
}
} // namespace

TEST_P (EmbeddedFace, IsTheArimoFaceOfItsStyle)
{
    const auto typeface = getTypeface (GetParam().style);
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "Arimo");
    EXPECT_EQ (typeface->getStyle(), GetParam().styleName);
    // A second lookup must return the very same object, so typefaces are created once and cached.
    EXPECT_EQ (getTypeface (GetParam().style).get(), typeface.get()) << "made once and shared";
}

INSTANTIATE_TEST_SUITE_P (Styles,
                          EmbeddedFace,
                          ::testing::Values (FaceCase{bold, "Bold"},
                                             FaceCase{boldItalic, "Bold Italic"},
                                             FaceCase{italic, "Italic"},
                                             FaceCase{regular, "Regular"}),
                          [] (const auto& info)
                          { return juce::String (info.param.styleName).removeCharacters (" ").toStdString(); });

TEST (MakeFont, StylesOutsideTheFourAreRegular)
{
    // Comparing typeface pointers rather than names checks that the cached regular face itself is
    // reused.
    EXPECT_EQ (makeFont (7, 14.0f).getTypefacePtr().get(), getTypeface (regular).get());
    EXPECT_EQ (makeFont (-1, 14.0f).getTypefacePtr().get(), getTypeface (regular).get());
    EXPECT_EQ (makeFont (3, 14.0f).getTypefacePtr().get(), getTypeface (regular).get());
}

class FontHeight : public ::testing::TestWithParam<float>
{
};

TEST_P (FontHeight, IsTheLayoutsMetricNotFreeTypes)
{
    const auto size = GetParam();
    // The loop covers every integer from bold to regular, so it relies on bold being the lowest
    // style constant and regular the highest.
    for (int style = bold; style <= regular; ++style)
    {
        const auto font = makeFont (style, size);
        // Every style gets the size times 1.1171875: 10 points gives 11.171875 and 28 gives
        // 31.28125. Ascent plus descent must add up to the same height within 0.01.
        EXPECT_FLOAT_EQ (font.getHeight(), size * 1.1171875f) << "style " << style;
        EXPECT_NEAR (font.getAscent() + font.getDescent(), size * 1.1171875f, 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P (Sizes,
                          FontHeight,
                          ::testing::Values (10.0f, 14.0f, 28.0f),
                          [] (const auto& info) { return std::to_string (static_cast<int> (info.param)) + "points"; });

TEST (MakeFont, DrawsCapitalsAsTallAsTheFaceSaysAtThatHeight)
{
    // Arimo's capitals are 1409 of its 2048 units per em; at 28 points the em is 28 pixels on
    // the layouts' desktop, so an "H" is 19 to 20 pixels tall there (FreeType's own point height
    // would give about 21.5).
    const auto rows = inkRows (makeFont (regular, 28.0f), "H");
    // Allowing 19 or 20 rows covers anti-aliased edge rows that may or may not pass the alpha
    // threshold.
    EXPECT_GE (rows.getLength(), 19);
    EXPECT_LE (rows.getLength(), 20);
}
