/*
 * Helpers that set up a text editor as wrapped read-only text whose own chrome is transparent,
 * give all of its text one colour, and configure a label in one call.
 */
#include "ui/widgets/ReadOnlyText.h"

#include "app/Fonts.h"

void setUpReadOnlyText (juce::TextEditor& editor, juce::Justification justification)
{
    editor.setFont (makeFont (FontStyle::regular, 14.0f));
    editor.setReadOnly (true);
    // The second argument turns word wrapping on.
    editor.setMultiLine (true, true);
    editor.setJustification (justification);

    const int clearColourIds[] = {juce::TextEditor::backgroundColourId,
                                  juce::TextEditor::highlightColourId,
                                  juce::TextEditor::outlineColourId,
                                  juce::TextEditor::shadowColourId,
                                  juce::CaretComponent::caretColourId};

    // Fully transparent colours hide these parts, so only the text shows over the parent.
    for (auto id : clearColourIds)
        editor.setColour (id, juce::Colour (0x00000000));
}

void setReadOnlyTextColour (juce::TextEditor& editor, juce::Colour colour)
{
    editor.setColour (juce::TextEditor::textColourId, colour);
    // Selected text keeps the same colour, so a selection does not change how the text looks.
    editor.setColour (juce::TextEditor::highlightedTextColourId, colour);
    // Passing true recolours the text already present, not just text typed later.
    editor.applyColourToAllText (colour, true);
}

void setUpLabel (juce::Label& label, const juce::String& text, int style, float size, juce::Justification justification)
{
    // dontSendNotification sets the text without telling the label's listeners.
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeFont (style, size));
    label.setJustificationType (justification);
}
