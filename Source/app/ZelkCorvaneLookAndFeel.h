#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** How every window of the program looks: the palette's colours in the framework's colour table,
    the embedded fonts, and the program's own drawing of buttons, alerts, menus, combo boxes, title
    bars and call-out boxes. The application makes it the default look-and-feel before any window;
    everything it does not draw itself (labels, sliders, progress bars, text editors, tooltips) is
    the framework's drawing in the palette's colours. */
class ZelkCorvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Starts with the palette of the current appearance applied. */
    ZelkCorvaneLookAndFeel();
    ~ZelkCorvaneLookAndFeel() override;

    /** Sets the framework colours this look-and-feel hands out to the current appearance's values. */
    void applyPalette();

    /** Makes this the look-and-feel of every window that sets none, alerts included. */
    void makeDefault();

    /** Lets go of every use as the default (open menus dismissed, the framework's own default
        back), so that it can be deleted. */
    void stopBeingDefault();

    // Scroll bars: a plain thumb on the bar's background, whatever the mouse does.
    void drawScrollbar (juce::Graphics&,
                        juce::ScrollBar&,
                        int x,
                        int y,
                        int width,
                        int height,
                        bool isScrollbarVertical,
                        int thumbStartPosition,
                        int thumbSize,
                        bool isMouseOver,
                        bool isMouseDown) override;

    // Text buttons: a rounded face, darker while pressed; bold text sized by the button's height.
    void drawButtonBackground (juce::Graphics&,
                               juce::Button&,
                               const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&,
                         juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // Alert windows: one, two or three buttons 112 wide and 26 high; a "Delete" button is red.
    juce::AlertWindow* createAlertWindow (const juce::String& title,
                                          const juce::String& message,
                                          const juce::String& button1,
                                          const juce::String& button2,
                                          const juce::String& button3,
                                          juce::MessageBoxIconType iconType,
                                          int numButtons,
                                          juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&,
                       juce::AlertWindow&,
                       const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Pop-up menus: the menu and the combo boxes' lists.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&,
                            const juce::Rectangle<int>& area,
                            bool isSeparator,
                            bool isActive,
                            bool isHighlighted,
                            bool isTicked,
                            bool hasSubMenu,
                            const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    // Combo boxes: an outlined box with up and down arrows; the list opens over the box.
    void drawComboBox (juce::Graphics&,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // Title bars of the program's own windows: grey with the logo, close and minimise buttons.
    void drawDocumentWindowTitleBar (juce::DocumentWindow&,
                                     juce::Graphics&,
                                     int width,
                                     int height,
                                     int titleSpaceX,
                                     int titleSpaceW,
                                     const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&,
                                        int titleBarX,
                                        int titleBarY,
                                        int titleBarW,
                                        int titleBarH,
                                        juce::Button* minimiseButton,
                                        juce::Button* maximiseButton,
                                        juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    // Call-out boxes: a soft shadow under a plain fill, or where the desktop cannot show
    // semi-transparent windows, the plain fill over the whole box.
    void
    drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image& cachedImage) override;

    /** The call-out box's background: with transparent corners, a soft shadow under the filled
        bubble; without (X11 without a compositor shows them black), the whole box in the fill. */
    static void drawCallOutBubble (juce::CallOutBox& box,
                                   juce::Graphics& g,
                                   const juce::Path& bubble,
                                   juce::Image& cachedShadow,
                                   bool transparentCorners);

private:
    // The title bar's logo, or nullptr when the embedded drawing cannot be read.
    juce::Drawable* getTitleLogo();

    std::unique_ptr<juce::Drawable> titleLogo; // made on first use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkCorvaneLookAndFeel)
};
