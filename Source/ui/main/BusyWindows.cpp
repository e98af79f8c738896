/*
 * Records whether each busy window is up, and sets busy whenever any one still is.
 */
#include "ui/main/BusyWindows.h"

#include <algorithm>

// Takes the busy property by reference; it must outlive this object.
BusyWindows::BusyWindows (Property<bool>& busyToSet) : busy (busyToSet) {}

void BusyWindows::setShown (Window window, bool shown)
{
    shownWindows[(size_t) window] = shown;
    busy.set (std::any_of (shownWindows.begin(), shownWindows.end(), [] (bool up) { return up; }));
}
