/*
 * Gives every window of the program its look by overriding the drawing hooks of LookAndFeel_V4.
 * The constructor fills the framework's colour table from numbered palette colours and fixed ones.
 * The drawing methods read those colours back through findColour, so running applyPalette again
 * changes what they paint. makeDefault installs the object as the framework-wide default, and
 * stopBeingDefault must run before it is deleted, because it closes menus that still use it. Fonts
 * come from makeFont, the title logo is loaded once and kept, and the call-out shadow is cached in
 * an image the caller holds.
 */
#include "app/ZelkCorvaneLookAndFeel.h"

#include "app/CloseButton.h"
#include "app/Fonts.h"
#include "app/MinimiseButton.h"
#include "app/Palette.h"
#include "ui/widgets/EmbeddedDrawable.h"

#include "UiResources.h"

namespace
{
// Fixed colours in ARGB order. transparent has zero alpha, so labels and outlines drawn with it
// leave the parent visible.
const juce::Colour transparent (0x00000000u);
const juce::Colour white (0xffffffffu);
const juce::Colour black (0xff000000u);
} // namespace

ZelkCorvaneLookAndFeel::ZelkCorvaneLookAndFeel()
{
    // Applied here so that any window built with this object finds its colours already in the
    // table.
    applyPalette();
}

ZelkCorvaneLookAndFeel::~ZelkCorvaneLookAndFeel() = default;

void ZelkCorvaneLookAndFeel::applyPalette()
{
    // Entries that call getColour follow the palette and change when applyPalette runs again; the
    // literal colours stay the same in every appearance.
    setColour (juce::Label::backgroundColourId, transparent);
    setColour (juce::Label::textColourId, getColour (31));
    setColour (juce::Label::outlineColourId, transparent);
    setColour (juce::Label::backgroundWhenEditingColourId, transparent);
    setColour (juce::Label::textWhenEditingColourId, getColour (31));
    setColour (juce::Label::outlineWhenEditingColourId, transparent);
    setColour (juce::ComboBox::textColourId, getColour (31));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x55000000u));
    setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffddddddu));
    setColour (juce::ComboBox::outlineColourId, getColour (31));
    setColour (juce::PopupMenu::backgroundColourId, getColour (33));
    setColour (juce::PopupMenu::textColourId, getColour (31));
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, getColour (35));
    setColour (juce::PopupMenu::headerTextColourId, black);
    setColour (juce::AlertWindow::backgroundColourId, getColour (22));
    setColour (juce::AlertWindow::textColourId, getColour (31));
    setColour (juce::AlertWindow::outlineColourId, getColour (22));
    setColour (juce::TextButton::buttonColourId, getColour (28));
    setColour (juce::TextButton::buttonOnColourId, getColour (28));
    setColour (juce::TextButton::textColourOnId, white);
    setColour (juce::TextButton::textColourOffId, white);
    setColour (juce::ProgressBar::backgroundColourId, black);
    setColour (juce::ProgressBar::foregroundColourId, white);
}

void ZelkCorvaneLookAndFeel::makeDefault()
{
    // Native alert windows would bypass createAlertWindow and drawAlertBox, so the framework is
    // told to draw its own.
    setUsingNativeAlertWindows (false);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

void ZelkCorvaneLookAndFeel::stopBeingDefault()
{
    // An open menu keeps its look-and-feel until its window goes, which is later.
    juce::PopupMenu::dismissAllActiveMenus();

    // Cleared only while this is still the default, so a look-and-feel installed by other code in
    // the meantime stays in place.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void ZelkCorvaneLookAndFeel::drawScrollbar (juce::Graphics& g,
                                            juce::ScrollBar& bar,
                                            int x,
                                            int y,
                                            int width,
                                            int height,
                                            bool isScrollbarVertical,
                                            int thumbStart,
                                            int thumbSize,
                                            bool,
                                            bool)
{
    // The thumb is inset by one pixel on every side. A vertical bar 10 wide with a 40-pixel thumb
    // starting at 100 gets a rectangle 8 wide from 101 to 139. Mouse-over and press states are
    // ignored.
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));
    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));

    if (isScrollbarVertical)
        g.fillRect (x + 1, thumbStart + 1, width - 2, thumbSize - 2);
    else
        g.fillRect (thumbStart + 1, y + 1, thumbSize - 2, height - 2);
}

//==============================================================================
void ZelkCorvaneLookAndFeel::drawButtonBackground (
    juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour, bool, bool shouldDrawButtonAsDown)
{
    // Disabled buttons draw at half opacity whatever the colour's own alpha; enabled ones keep it.
    auto colour = backgroundColour.withAlpha (button.isEnabled() ? backgroundColour.getFloatAlpha() : 0.5f);

    if (shouldDrawButtonAsDown)
    {
        // Each colour channel is divided by 1.1 and truncated, and alpha is kept: 220 becomes 200
        // and 100 becomes 90.
        const auto darker = [] (juce::uint8 c) { return static_cast<juce::uint8> (c / 1.1f); };
        colour = juce::Colour (
            darker (colour.getRed()), darker (colour.getGreen()), darker (colour.getBlue()), colour.getAlpha());
    }

    g.setColour (colour);
    // Fills the button's whole bounds with 4-pixel corners; the highlighted state changes nothing.
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f);
}

juce::Font ZelkCorvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Bold, at 55% of the button's height: an alert button 26 high gets a 14.3 font.
    return makeFont (bold, static_cast<float> (buttonHeight) * 0.55f);
}

void ZelkCorvaneLookAndFeel::drawButtonText (juce::Graphics& g,
                                             juce::TextButton& button,
                                             bool,
                                             bool shouldDrawButtonAsDown)
{
    // Pressed buttons take textColourOffId and released ones textColourOnId. Disabled text drops
    // to an alpha byte of 0x7f.
    auto colour = button.findColour (shouldDrawButtonAsDown ? juce::TextButton::textColourOffId
                                                            : juce::TextButton::textColourOnId);
    if (!button.isEnabled())
        colour = colour.withAlpha (static_cast<juce::uint8> (0x7f));

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // One centred line with a minimum horizontal scale of 1, so text that does not fit is
    // shortened rather than squeezed.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
}

//==============================================================================
juce::AlertWindow* ZelkCorvaneLookAndFeel::createAlertWindow (const juce::String& title,
                                                              const juce::String& message,
                                                              const juce::String& button1,
                                                              const juce::String& button2,
                                                              const juce::String& button3,
                                                              juce::MessageBoxIconType iconType,
                                                              int numButtons,
                                                              juce::Component* associatedComponent)
{
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    const juce::KeyPress enter (juce::KeyPress::returnKey);
    // The shortcut key is the text's first character, lower-cased, with no modifiers.
    const auto firstLetterKey = [] (const juce::String& text)
    { return juce::KeyPress (static_cast<int> (juce::CharacterFunctions::toLowerCase (text[0])), 0, 0); };

    // Created with new and returned; the caller owns the window.
    auto* alert = new juce::AlertWindow (title, message, iconType, associatedComponent);

    // Button return values: a single button returns 0 and answers both Escape and Return. With
    // two, the first returns 0 on Escape and the second returns 1 on Return. Any count other than
    // 1 to 3 leaves the window without buttons.
    if (numButtons == 1)
    {
        alert->addButton (button1, 0, escape, enter);
    }
    else if (numButtons == 2)
    {
        alert->addButton (button1, 0, escape);
        alert->addButton (button2, 1, enter);
    }
    else if (numButtons == 3)
    {
        // With three buttons, the first two return 1 and 2 and answer their first letters, and the
        // third returns 0 and answers Escape. If both first letters match, as in Save and Skip,
        // the second button gets no shortcut.
        const auto firstKey = firstLetterKey (button1);
        const auto secondKey = firstLetterKey (button2);
        alert->addButton (button1, 1, firstKey);
        alert->addButton (button2, 2, secondKey == firstKey ? juce::KeyPress() : secondKey);
        alert->addButton (button3, 0, escape);
    }

    return alert;
}

void ZelkCorvaneLookAndFeel::drawAlertBox (juce::Graphics& g,
                                           juce::AlertWindow& alert,
                                           const juce::Rectangle<int>& textArea,
                                           juce::TextLayout& textLayout)
{
    // Only the background and the laid-out text are drawn; the icon type given at creation gets no
    // picture, and the window gets no outline.
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.toFloat());
}

juce::Array<int> ZelkCorvaneLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&,
                                                                  const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;
    // Compared with the translated text, so the match holds in the program's language. The
    // comparison is exact, so a label with different case is not recoloured.
    const auto deleteText = juce::translate ("DELETE");

    for (auto* button : buttons)
    {
        if (button->getButtonText() == deleteText)
        {
            // Colours set on the button itself take precedence over the look-and-feel's, so only
            // this button changes.
            button->setColour (juce::TextButton::buttonColourId, getColour (19));
            button->setColour (juce::TextButton::buttonOnColourId, getColour (19));
            button->setColour (juce::TextButton::textColourOffId, white);
            button->setColour (juce::TextButton::textColourOnId, white);
        }

        widths.add (112);
    }

    return widths;
}

int ZelkCorvaneLookAndFeel::getAlertWindowButtonHeight()
{
    return 26;
}

juce::Font ZelkCorvaneLookAndFeel::getAlertWindowTitleFont()
{
    return makeFont (bold, 18.0f);
}

juce::Font ZelkCorvaneLookAndFeel::getAlertWindowMessageFont()
{
    return makeFont (regular, 18.0f);
}

juce::Font ZelkCorvaneLookAndFeel::getAlertWindowFont()
{
    return makeFont (regular, 14.0f);
}

//==============================================================================
void ZelkCorvaneLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void ZelkCorvaneLookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                                const juce::Rectangle<int>& area,
                                                bool isSeparator,
                                                bool isActive,
                                                bool isHighlighted,
                                                bool isTicked,
                                                bool hasSubMenu,
                                                const juce::String& text,
                                                const juce::String& shortcutKeyText,
                                                const juce::Drawable* icon,
                                                const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (static_cast<juce::uint8> (0x4c)));
        // A separator is a one-pixel line at the row's middle, in a faint version of the text
        // colour. A row 9 high puts it at y + 4.
        g.fillRect (area.getX(), area.getY() + juce::roundToInt (area.getHeight() * 0.5f - 0.5f), area.getWidth(), 1);
        return;
    }

    auto r = area.reduced (1);
    juce::Colour textColour;

    // Inactive items never show the highlight, even under the mouse. Otherwise a caller-given text
    // colour wins over the menu's, and inactive text is drawn at half alpha.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        textColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }
    else
    {
        textColour = (textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId))
                         .withMultipliedAlpha (isActive ? 1.0f : 0.5f);
    }

    // Side padding is at most 5 pixels, or a twentieth of the width for narrow rows: a row 60 wide
    // gets 3.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font shrinks until 1.3 times its height fits the row. A 22-pixel row is 20 after the
    // 1-pixel inset, so the cap is about 15.4 and the 17-point menu font is cut to it.
    const auto maxFontHeight = static_cast<float> (r.getHeight()) / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);
    g.setColour (textColour);

    // A column as wide as that cap is taken on the left for every item, with an icon or not, so
    // all item texts line up.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (
            g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        // Items with an icon get a further gap of half the cap before the text.
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // A ticked item without an icon shows a 6-pixel dot in the column instead.
        g.fillEllipse (iconArea.withSizeKeepingCentre (6.0f, 6.0f));
    }

    if (hasSubMenu)
    {
        // The arrow's size follows the ascent of the unshrunk menu font, and the arrow's width is
        // taken off the right before the text is placed.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = static_cast<float> (r.getRight()) - arrowH;
        const auto centreY = static_cast<float> (r.getCentreY());
        r.removeFromRight (static_cast<int> (arrowH));

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    // A 3-pixel right margin. The shortcut text is then drawn right-aligned in the same area as
    // the item text, smaller and slightly narrowed.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font ZelkCorvaneLookAndFeel::getPopupMenuFont()
{
    return makeFont (regular, 17.0f);
}

//==============================================================================
void ZelkCorvaneLookAndFeel::drawComboBox (
    juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = static_cast<float> (width);
    const auto h = static_cast<float> (height);
    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // Outline first, then the background drawn over it with 3-pixel corners, at half alpha when
    // the box is disabled.
    g.drawRect (0, 0, width, height, 1);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId).withAlpha (box.isEnabled() ? 1.0f : 0.5f));
    g.fillRoundedRectangle (bounds, 3.0f);

    // The button strip is at least 18 pixels wide, or 76% of the height: a box 26 high gets 19.
    const auto buttonWidth = juce::jmax (18, static_cast<int> (h * 0.76f));
    {
        const juce::Graphics::ScopedSaveState state (g);
        // Clipping away everything left of the strip, with one pixel of slack on each side, paints
        // buttonColourId only on the right, with the box's rounding.
        g.excludeClipRegion ({-1, -1, juce::jmax (0, width - buttonWidth) + 2, height + 2});
        g.setColour (box.findColour (juce::ComboBox::buttonColourId));
        g.fillRoundedRectangle (bounds, 3.0f);
    }

    const auto areaWidth = static_cast<float> (juce::jmin (width, buttonWidth));
    const auto areaX = w - areaWidth;
    // half is the larger half of an odd height. For a box 26 high, half is 13: the up arrow spans
    // y 5.85 to 11.05 and the down arrow 14.95 to 20.15. Both lie between 35% and 65% of the
    // strip's width.
    const auto half = static_cast<float> (height - height / 2);
    const auto left = areaX + 0.35f * areaWidth;
    const auto right = areaX + 0.65f * areaWidth;
    const auto middle = (left + right) * 0.5f;
    const auto downTop = 1.15f * half;
    const auto downBottom = downTop + (static_cast<float> (height / 2) - 0.6f * half);

    juce::Path arrows;
    arrows.addTriangle (left, 0.85f * half, right, 0.85f * half, middle, 0.45f * half);
    arrows.addTriangle (left, downTop, right, downTop, middle, downBottom);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrows);
}

juce::Font ZelkCorvaneLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (regular, 14.0f);
}

juce::PopupMenu::Options ZelkCorvaneLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box,
                                                                                 juce::Label& label)
{
    // The framework's options, with the target area moved up by the box's own height, so a list
    // placed below that area opens over the box.
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withTargetScreenArea (box.getScreenBounds().translated (0, -box.getHeight()));
}

//==============================================================================
void ZelkCorvaneLookAndFeel::drawDocumentWindowTitleBar (
    juce::DocumentWindow&, juce::Graphics& g, int width, int height, int, int, const juce::Image*, bool)
{
    // Nothing is drawn when either side is zero.
    if (width * height == 0)
        return;

    g.setColour (getColour (39));
    g.fillRect (0, 0, width, height);

    // A 104 × 10 logo, centred with integer halves: a 400 × 30 bar puts it at (148, 10).
    const juce::Rectangle<float> logoArea (
        static_cast<float> ((width - 104) / 2), static_cast<float> ((height - 10) / 2), 104.0f, 10.0f);
    // When the embedded drawing cannot be read, the bar stays plain.
    if (auto* logo = getTitleLogo())
        logo->drawWithin (g, logoArea, juce::RectanglePlacement::centred, 1.0f);
}

juce::Button* ZelkCorvaneLookAndFeel::createDocumentWindowButton (int buttonType)
{
    // Only close and minimise get buttons; any other type, including maximise, gets nullptr.
    if (buttonType == juce::DocumentWindow::closeButton)
        return new CloseButton();

    if (buttonType == juce::DocumentWindow::minimiseButton)
        return new MinimiseButton();

    return nullptr;
}

void ZelkCorvaneLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&,
                                                            int titleBarX,
                                                            int,
                                                            int titleBarW,
                                                            int titleBarH,
                                                            juce::Button* minimiseButton,
                                                            juce::Button*,
                                                            juce::Button* closeButton,
                                                            bool onLeft)
{
    // Buttons are 75% of the bar's height, placed 12.5% from its top and 1.25 sizes apart. On the
    // right of a bar 600 wide and 32 high at x 0: size 24, top 4, close at x 571 and minimise 30
    // to its left at 541.
    const auto size = static_cast<int> (titleBarH * 0.75f);
    const auto top = static_cast<int> (titleBarH * 0.125f);
    const auto step = static_cast<int> (size * 1.25f) * (onLeft ? 1 : -1);
    auto x = onLeft ? 5 : titleBarX + titleBarW - size - 5;

    if (closeButton != nullptr)
    {
        closeButton->setBounds (x, top, size, size);
        x += step;
    }

    if (minimiseButton != nullptr)
        minimiseButton->setBounds (x, top, size, size);
}

juce::Drawable* ZelkCorvaneLookAndFeel::getTitleLogo()
{
    // Loaded on first use; if loadDrawable returns nullptr, every later call tries again.
    if (titleLogo == nullptr)
        titleLogo = loadDrawable (UiResources::title_logo_svg, UiResources::title_logo_svgSize, black, white);

    return titleLogo.get();
}

//==============================================================================
void ZelkCorvaneLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box,
                                                       juce::Graphics& g,
                                                       const juce::Path& path,
                                                       juce::Image& cachedImage)
{
    // Passes whether the desktop can show semi-transparent windows, which decides between the
    // shadowed form and the plain one.
    drawCallOutBubble (box, g, path, cachedImage, juce::Desktop::canUseSemiTransparentWindows());
}

void ZelkCorvaneLookAndFeel::drawCallOutBubble (juce::CallOutBox& box,
                                                juce::Graphics& g,
                                                const juce::Path& bubble,
                                                juce::Image& cachedShadow,
                                                bool transparentCorners)
{
    if (!transparentCorners)
    {
        // The whole box, corners included, gets the fill, and no shadow is drawn.
        g.fillAll (getColour (34));
        return;
    }

    // The shadow is rendered only while the image is empty. The image belongs to the caller and is
    // reused on every later paint.
    if (cachedShadow.isNull())
    {
        cachedShadow = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics (cachedShadow);
        juce::DropShadow (juce::Colour (0x3f000000u), 40, {}).drawForPath (shadowGraphics, bubble);
    }

    g.setOpacity (1.0f);
    // Shadow first, then the bubble is filled over it, so only the shadow outside the bubble
    // shows.
    g.drawImageAt (cachedShadow, 0, 0);
    g.setColour (getColour (34));
    g.fillPath (bubble);
}
