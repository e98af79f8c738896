#pragma once

#include "device/Property.h"

#include <juce_core/juce_core.h>

#include <array>

/**
    Which of the windows that keep the program busy are up: the progress window and the two
    maintenance dialogs. Busy is true exactly while any of them is up, so one window closing does
    not clear it while another is still up.
*/
class BusyWindows
{
public:
    enum Window
    {
        progress,
        firmwareUpdate,
        factoryReset,
        numWindows
    };

    explicit BusyWindows (Property<bool>& busy);

    /** Notes that a window came up or went, and sets busy accordingly. */
    void setShown (Window window, bool shown);

private:
    Property<bool>& busy;
    std::array<bool, numWindows> shownWindows{};

    JUCE_DECLARE_NON_COPYABLE (BusyWindows)
};
