#include "app/ZelkCorvaneLookAndFeel.h"

#include "app/Palette.h"

ZelkCorvaneLookAndFeel::ZelkCorvaneLookAndFeel()
{
    applyPalette();
}

void ZelkCorvaneLookAndFeel::applyPalette()
{
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000u));
    setColour (juce::Label::textColourId, getColour (31));
    setColour (juce::Label::outlineColourId, juce::Colour (0x00000000u));
    setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x00000000u));
    setColour (juce::Label::textWhenEditingColourId, getColour (31));
    setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00000000u));
    setColour (juce::ComboBox::textColourId, getColour (31));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x55000000u));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffddddddu));
    setColour (juce::ComboBox::outlineColourId, getColour (31));
    setColour (juce::PopupMenu::backgroundColourId, getColour (33));
    setColour (juce::PopupMenu::textColourId, getColour (31));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xffffffffu));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, getColour (35));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xff000000u));
    setColour (juce::AlertWindow::backgroundColourId, getColour (22));
    setColour (juce::AlertWindow::textColourId, getColour (31));
    setColour (juce::AlertWindow::outlineColourId, getColour (22));
    setColour (juce::TextButton::buttonColourId, getColour (28));
    setColour (juce::TextButton::buttonOnColourId, getColour (28));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffffu));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffffu));
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff000000u));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xffffffffu));
}
