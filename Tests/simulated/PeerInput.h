#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Mouse and keyboard input as a user gives it, handed to the peers of the program's windows the
    way the windowing layer hands them what the X server sends: a press goes to the front-most
    window under the pointer (menus, call-out boxes and dialogs are windows of their own), with the
    button held in the modifier keys, the window brought to the front and a time of its own; a key
    goes to the component that has the keyboard focus. Each call has done its work when it
    returns, so nothing races with what the program does next.

    The X pointer follows the clicks, because menus and tooltips read where it is. The keyboard
    focus needs the window to have the X server's focus, which a desktop gives a new window and
    bare Xvfb does not: see needsFocus().
*/
class PeerInput
{
public:
    enum class Button
    {
        left,
        right
    };

    PeerInput() = default;

    /** The component a press at the screen position reaches: what the front-most window that
        contains the position has there; null when no window is there. */
    static juce::Component* findComponentAt (juce::Point<int> screenPosition);

    /** Whether a press at the screen position reaches the component: it lands on the component, on
        one of its children, or passes through it to one of its parents (a label that takes no
        clicks on a row that does). False when something else covers it there. */
    static bool reaches (const juce::Component& component, juce::Point<int> screenPosition);

    /** True while no window has the X server's focus, or one has it and the program has not yet
        heard so; gives the main window (`window`) the focus when none has it, as a desktop would. */
    static bool needsFocus (juce::Component& window);

    /** Reads modifier keys joined with "+" ("shift", "ctrl+alt"); an empty text holds none. False for an unknown name.
     */
    static bool parseModifiers (const juce::String& names, juce::ModifierKeys& keys);

    /** Moves the pointer to the screen position. */
    void moveTo (juce::Point<int> screenPosition);

    /** Presses and releases the button at the screen position `count` times, within the
        double-click time (two: a double click), with the modifier keys held. Separate calls never
        make a double click together. `betweenPresses`, when given, runs after each release but the
        last: what the program does meanwhile, as it runs on between a user's presses. */
    void click (juce::Point<int> screenPosition,
                int count = 1,
                Button button = Button::left,
                juce::ModifierKeys keys = {},
                const std::function<void()>& betweenPresses = {});

    /** Presses the left button at `from`, moves to `to` in `steps` moves, and releases it there. */
    void drag (juce::Point<int> from, juce::Point<int> to, int steps = 8);

    /** Turns the wheel by `notches` at the screen position (positive: away from the user, as the X server reports). */
    void turnWheel (juce::Point<int> screenPosition, int notches);

    /** Presses and releases a key named as X names it ("space", "Return", "Escape", "Left", "a"),
        after modifiers joined with "+" ("ctrl+a", "shift+Tab"); false for a name it does not know. */
    bool pressKey (const juce::String& name);

    /** Types the text's characters one by one, as keys; false (and nothing typed) when one is not printable. */
    bool typeText (const juce::String& text);

private:
    /** Sends a press or release (`buttons` held after it) or a move to the front-most window at the position. */
    void send (juce::Point<int> screenPosition, juce::ModifierKeys buttons, juce::int64 time);

    /** Hands a key to the peer that takes keys, with the modifier keys held around it. */
    void sendKey (const juce::KeyPress& key);

    /** The time of the next event: now, and never before the previous one. */
    juce::int64 nextTime();

    /** The time of the first press of a new click: past the double-click time of the last press. */
    juce::int64 nextClickTime();

    juce::int64 lastEventMs = 0;
    juce::int64 lastPressMs = 0;
    /** The window that took the press while a button is held; null otherwise. */
    juce::ComponentPeer* grabbing = nullptr;

    JUCE_DECLARE_NON_COPYABLE (PeerInput)
};
