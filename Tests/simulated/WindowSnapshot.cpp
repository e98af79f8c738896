/*
 * Gathers every showing desktop window into one image laid out as on the screen, and writes images
 * as PNG. captureShowingWindows first finds the windows and the union of their screen bounds, then
 * draws each window's snapshot into a cleared ARGB image of that size, offset by the union's
 * corner.
 */
#include "simulated/WindowSnapshot.h"

namespace WindowSnapshot
{
juce::Image captureShowingWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component*> windows; // back to front, as the desktop keeps them
    juce::Rectangle<int> area;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);

        if (window->isShowing() && !window->getBounds().isEmpty())
        {
            // The first window starts the area and each later one grows it; e.g. windows at
            // (100,100) 200×100 and (250,150) 100×100 give (100,100) 250×150.
            area = windows.isEmpty() ? window->getScreenBounds() : area.getUnion (window->getScreenBounds());
            windows.add (window);
        }
    }

    if (windows.isEmpty())
        return {};

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);

    for (auto* window : windows)
    {
        // Desktop order is back to front, so later windows overdraw earlier ones; in the example
        // the second window lands at (150,50).
        const auto at = window->getScreenPosition() - area.getPosition();
        g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), at.x, at.y);
    }

    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // deleteFile also succeeds when no file exists, so only a file that cannot be removed stops
    // the write.
    if (!image.isValid() || !file.getParentDirectory().createDirectory() || !file.deleteFile())
        return false;

    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace WindowSnapshot
