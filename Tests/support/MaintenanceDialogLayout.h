#pragma once

#include "support/FindChild.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/** A widget of a maintenance dialog, by its component id, and where it must sit. */
struct WidgetBox
{
    const char* id;
    juce::Rectangle<int> bounds;
};

/**
    Checks the rectangles that both maintenance dialogs share (the two pages, the texts, the unit's
    card and the progress bar) and the dialog's own buttons.
*/
inline void expectMaintenanceDialogLayout (juce::Component& dialog, std::initializer_list<WidgetBox> buttons)
{
    ASSERT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 445, 139));

    const std::initializer_list<WidgetBox> shared = {{"listPage", {0, 0, 445, 139}},
                                                     {"progressPage", {0, 0, 445, 139}},
                                                     {"title", {133, 16, 332, 16}},
                                                     {"message", {133, 35, 300, 56}},
                                                     {"name", {15, 72, 102, 16}},
                                                     {"version", {15, 92, 102, 11}},
                                                     {"progressTitle", {0, 16, 445, 16}},
                                                     {"progressMessage", {0, 41, 445, 16}},
                                                     {"progressBar", {21, 81, 404, 28}}};

    for (const auto& rows : {shared, buttons})
        for (const auto& row : rows)
            EXPECT_EQ (findChild<juce::Component> (dialog, row.id).getBounds(), row.bounds) << row.id;
}

/** The right-hand button is at least `minimumWidth` wide at (228, 91), and wider when its text needs it. */
inline void expectRightButtonFitsItsText (juce::Component& dialog, juce::TextButton& right, int minimumWidth)
{
    const auto id = right.getComponentID();
    ASSERT_LT (right.getLookAndFeel().getTextButtonWidthToFitText (right, 21), minimumWidth)
        << id << ": the short text";
    right.setButtonText ("A text that needs a much wider button than that");
    dialog.resized();
    const auto fitted = right.getLookAndFeel().getTextButtonWidthToFitText (right, 21);
    ASSERT_GT (fitted, minimumWidth) << id;
    EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (228, 91, fitted, 21)) << id;
}
