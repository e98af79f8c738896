#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Pictures of what the program shows on the screen, for a person to look at. */
namespace WindowSnapshot
{
/**
    Every showing top-level window of the program (the main window, dialogs, pop-ups) drawn onto
    one image at its place on the screen, front-most last. The image spans the windows' joint
    bounds and is transparent where no window is; null when no window shows.
*/
juce::Image captureShowingWindows();

/** Writes the image as PNG over the file, making its folder; false when it cannot. */
bool writePng (const juce::Image& image, const juce::File& file);
} // namespace WindowSnapshot
