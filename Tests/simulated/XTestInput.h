#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Mouse and keyboard input as a user gives it: events made by the X server's test extension on
    the display the program shows on, so that they travel the same way as a real mouse's and
    keyboard's, through the window manager's and the toolkit's event handling. The program sees
    them once its event loop has read them, never at once.
*/
class XTestInput
{
public:
    /** Opens its own connection to $DISPLAY; isAvailable() says whether that and the extension worked. */
    XTestInput();
    ~XTestInput();

    bool isAvailable() const { return display != nullptr; }

    /** Gives the window the keyboard focus, as a window manager does with a new window; false
        while it is not on the screen. */
    bool focus (void* nativeWindow);

    /** Moves the pointer to the screen position. */
    void moveTo (juce::Point<int> screenPosition);

    /** Presses and releases the left button where the pointer is, `count` times. */
    void click (int count = 1);

    /** Presses and releases a key named as X names its key symbol ("space", "Return", "a"); false for an unknown name.
     */
    bool pressKey (const juce::String& keySymbolName);

    /** Types the text's characters one by one; false when one of them has no key on the keyboard. */
    bool typeText (const juce::String& text);

private:
    bool pressKeySymbol (unsigned long keySymbol);

    struct _XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XTestInput)
};
