// The simulated program's screenshot: every showing top-level window at its place, the front-most
// on top, on one image that spans them.
#include "simulated/WindowSnapshot.h"
#include "support/fixtures/TestWavFile.h"

#include <gtest/gtest.h>

namespace
{
/** A top-level window of one colour at the given screen bounds. */
class PlainWindow : public juce::Component
{
public:
    // Opaque, so the capture shows the fill colour alone; addToDesktop (0) gives the component a
    // top-level window of its own, and setVisible makes it a showing one.
    PlainWindow (juce::Colour fill, juce::Rectangle<int> bounds) : colour (fill)
    {
        setOpaque (true);
        setBounds (bounds);
        addToDesktop (0);
        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    juce::Colour colour;
};

// An empty or unset DISPLAY means no X display to open windows on, so the test that needs windows
// skips.
bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
} // namespace

TEST (WindowSnapshot, DrawsTheShowingWindowsAtTheirPlacesFrontMostOnTop)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";

    // Back spans x 100 to 300 and y 100 to 200; front spans x 250 to 350 and y 150 to 250; the
    // hidden window covers both and must still not appear.
    PlainWindow back (juce::Colours::red, {100, 100, 200, 100});
    PlainWindow front (juce::Colours::blue, {250, 150, 100, 100});
    PlainWindow hidden (juce::Colours::green, {0, 0, 500, 500});
    hidden.setVisible (false);
    // Raised without taking keyboard focus, so the front window ends up above the back one.
    front.toFront (false);

    const auto image = WindowSnapshot::captureShowingWindows();

    ASSERT_TRUE (image.isValid());
    // The union of the two showing windows, moved to the image's own origin: 350 - 100 = 250 wide,
    // 250 - 100 = 150 high.
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 250, 150)); // from (100, 100) to (350, 250)
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colours::red);            // the back window alone
    // Image point (175, 75) is screen (275, 175), inside both windows.
    EXPECT_EQ (image.getPixelAt (175, 75), juce::Colours::blue);          // where the two overlap
    EXPECT_EQ (image.getPixelAt (240, 140), juce::Colours::blue);         // the front window alone
    // Image (10, 140) is screen (110, 240): below the back window and left of the front one.
    EXPECT_EQ (image.getPixelAt (10, 140).getAlpha(), 0);                 // no window
}

TEST (WindowSnapshot, IsNullWhenNoWindowShowsAndThenWritesNothing)
{
    TestWavFile::TemporaryFolder folder;
    const auto file = folder.getChildFile ("shot.png");

    const auto image = WindowSnapshot::captureShowingWindows();

    EXPECT_FALSE (image.isValid());
    EXPECT_FALSE (WindowSnapshot::writePng (image, file));
    EXPECT_FALSE (file.exists());
}

TEST (WindowSnapshot, WritesAPngThatReadsBackAsTheImageInAFolderItMakes)
{
    TestWavFile::TemporaryFolder folder;
    const auto file = folder.getChildFile ("made/here/shot.png");
    // Cleared to transparent; only the pixel at (2, 1) gets a colour.
    juce::Image image (juce::Image::ARGB, 3, 2, true);
    image.setPixelAt (2, 1, juce::Colours::orange);

    ASSERT_TRUE (WindowSnapshot::writePng (image, file));

    const auto read = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getBounds(), image.getBounds());
    EXPECT_EQ (read.getPixelAt (2, 1), juce::Colours::orange);
    EXPECT_EQ (read.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (WindowSnapshot, ReplacesAnEarlierFile)
{
    TestWavFile::TemporaryFolder folder;
    const auto file = folder.getChildFile ("shot.png");
    // 25 characters repeated 1000 times, so 25000 bytes; the 4 x 4 PNG is far smaller, and a size
    // under 1000 shows the old bytes are gone.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("an older and longer file ", 1000)));
    juce::Image image (juce::Image::RGB, 4, 4, true);

    ASSERT_TRUE (WindowSnapshot::writePng (image, file));

    const auto read = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getBounds(), image.getBounds());
    EXPECT_LT (file.getSize(), 1000);
}
