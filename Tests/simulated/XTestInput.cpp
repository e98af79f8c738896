/*
 * Sends fake input through the X test extension on a private display connection. The constructor
 * keeps the connection only when the extension answers, so every method does nothing or returns
 * false without it. Pointer moves and left clicks go straight to XTest, while pressKey and
 * typeText both end in pressKeySymbol, which finds the key on the current keyboard map and holds
 * Shift around it when needed. Each method flushes so its events leave at once rather than waiting
 * in Xlib's buffer.
 */
#include "simulated/XTestInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

XTestInput::XTestInput()
{
    display = XOpenDisplay (nullptr);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    // The connection is dropped when the extension is missing, so isAvailable then reports false.
    if (display != nullptr && !XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
    }
}

XTestInput::~XTestInput()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

bool XTestInput::focus (void* nativeWindow)
{
    XWindowAttributes attributes;
    // The window id travels in the pointer's bits and is cast back.
    const auto window = (Window) (juce::pointer_sized_uint) nativeWindow;

    // An unmapped window cannot take focus; XSetInputFocus on it would raise an X error.
    if (display == nullptr || XGetWindowAttributes (display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return false;

    XSetInputFocus (display, window, RevertToParent, CurrentTime);
    XFlush (display);
    return true;
}

void XTestInput::moveTo (juce::Point<int> screenPosition)
{
    if (display == nullptr)
        return;

    // Screen -1 means the screen the pointer is on now.
    XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, CurrentTime);
    XFlush (display);
}

void XTestInput::click (int count)
{
    if (display == nullptr)
        return;

    // A count of 0 or less sends no button events, only the flush.
    for (int i = 0; i < count; ++i)
    {
        XTestFakeButtonEvent (display, Button1, True, CurrentTime);
        XTestFakeButtonEvent (display, Button1, False, CurrentTime);
    }

    XFlush (display);
}

bool XTestInput::pressKey (const juce::String& keySymbolName)
{
    const auto keySymbol = XStringToKeysym (keySymbolName.toRawUTF8());
    return keySymbol != NoSymbol && pressKeySymbol (keySymbol);
}

bool XTestInput::typeText (const juce::String& text)
{
    // Typing stops at the first refused character, so the characters before it have already been
    // sent; e.g. "aé" types both, since é is 0xE9 and so is its key symbol.
    for (auto character : text)
    {
        // Latin-1 characters' key symbols are their code points.
        if (character < 0x20 || character > 0xff || !pressKeySymbol ((unsigned long) character))
            return false;
    }

    return true;
}

bool XTestInput::pressKeySymbol (unsigned long keySymbol)
{
    if (display == nullptr)
        return false;

    // Code 0 means no key on the current map carries the symbol.
    const auto keyCode = XKeysymToKeycode (display, keySymbol);

    if (keyCode == 0)
        return false;

    // Symbols on a key's shifted level need the shift key held around them.
    const bool shifted = XkbKeycodeToKeysym (display, keyCode, 0, 0) != keySymbol;
    const auto shiftCode = XKeysymToKeycode (display, XK_Shift_L);

    // E.g. for 'A' the key found is the 'a' key, whose level-0 symbol is 'a', so Shift is held.
    if (shifted)
        XTestFakeKeyEvent (display, shiftCode, True, CurrentTime);

    XTestFakeKeyEvent (display, keyCode, True, CurrentTime);
    XTestFakeKeyEvent (display, keyCode, False, CurrentTime);

    if (shifted)
        XTestFakeKeyEvent (display, shiftCode, False, CurrentTime);

    XFlush (display);
    return true;
}
