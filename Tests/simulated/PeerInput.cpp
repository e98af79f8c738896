/*
 * Simulates mouse and keyboard input by calling JUCE's ComponentPeer handlers directly, choosing
 * the target window the way the X windowing layer would. Pointer events go through send, which
 * moves the desktop mouse position and updates the global button flags. While a button is down,
 * send keeps delivering to the peer that took the press. Keys go through sendKey, which sends key
 * down, key press and key up under a HeldKeys, so the keyboard modifiers are set for just that
 * key. Event times come from nextTime, which always increases, and from nextClickTime, which also
 * waits out the double-click timeout after the last press so that separate clicks are not merged.
 */
#include "simulated/PeerInput.h"

namespace
{
/** How far one notch of the wheel turns, as the X windowing layer reports it. */
constexpr float wheelNotch = 50.0f / 256.0f;

/** The front-most showing window that contains the screen position; null when none does. */
juce::Component* findWindowAt (juce::Point<int> screenPosition)
{
    auto& desktop = juce::Desktop::getInstance();

    // Scanning from the last desktop component down returns the first showing window hit in that
    // order; windows without a peer are skipped, since nothing could be delivered to them.
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* window = desktop.getComponent (i);

        // The screen point is converted to the window's own coordinates before the hit test.
        if (window->isVisible() && window->getPeer() != nullptr &&
            window->contains (window->getLocalPoint (nullptr, screenPosition)))
            return window;
    }

    return nullptr;
}

/** The peer that keys go to: the focused component's window, or the front-most showing window. */
juce::ComponentPeer* findKeyPeer()
{
    // A focused component without a peer falls through to the scan of windows.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (auto* peer = focused->getPeer())
            return peer;

    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window->isShowing())
            if (auto* peer = window->getPeer())
                return peer;

    return nullptr;
}

/** Holds keyboard modifiers down (as the windowing layer records them) while it lives. */
class HeldKeys
{
public:
    explicit HeldKeys (juce::ModifierKeys keys)
    {
        // Only the keyboard bits are replaced: the saved ctrl, shift and alt are cleared and the
        // requested ones set.
        set (saved.withoutFlags (juce::ModifierKeys::allKeyboardModifiers)
                 .withFlags (keys.getRawFlags() & juce::ModifierKeys::allKeyboardModifiers));
    }

    // On destruction the keyboard modifiers go back to what they were at construction, while the
    // mouse buttons stay as they are now.
    ~HeldKeys() { set (saved.withoutMouseButtons()); }

private:
    static void set (juce::ModifierKeys keys)
    {
        // Mouse buttons always come from the current state and never from keys, so HeldKeys cannot
        // press or release a button.
        const auto old = juce::ModifierKeys::currentModifiers;
        juce::ModifierKeys::currentModifiers =
            keys.withoutMouseButtons().withFlags (old.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);

        // The peer is told only when the modifiers actually changed, so a HeldKeys that asks for
        // what is already held sends no notification.
        if (juce::ModifierKeys::currentModifiers != old)
            if (auto* peer = findKeyPeer())
                peer->handleModifierKeysChange();
    }

    // Captured as a member initialiser before the constructor body changes anything; this is the
    // state restored on destruction.
    const juce::ModifierKeys saved = juce::ModifierKeys::currentModifiers;

    JUCE_DECLARE_NON_COPYABLE (HeldKeys)
};

// Links a name that parseKey accepts to the JUCE key code and to the character the key types, 0
// for none.
struct NamedKey
{
    const char* name;
    int code;
    juce::juce_wchar text;
};

/** The keys that have names, with the character that the X server's key lookup gives for them. */
const NamedKey namedKeys[] = {{"space", juce::KeyPress::spaceKey, ' '},
                              {"Return", juce::KeyPress::returnKey, '\r'},
                              {"Escape", juce::KeyPress::escapeKey, 0x1b},
                              {"Tab", juce::KeyPress::tabKey, '\t'},
                              {"BackSpace", juce::KeyPress::backspaceKey, 0x08},
                              {"Delete", juce::KeyPress::deleteKey, 0x7f},
                              {"Insert", juce::KeyPress::insertKey, 0},
                              {"Left", juce::KeyPress::leftKey, 0},
                              {"Right", juce::KeyPress::rightKey, 0},
                              {"Up", juce::KeyPress::upKey, 0},
                              {"Down", juce::KeyPress::downKey, 0},
                              {"Home", juce::KeyPress::homeKey, 0},
                              {"End", juce::KeyPress::endKey, 0},
                              {"Page_Up", juce::KeyPress::pageUpKey, 0},
                              {"Page_Down", juce::KeyPress::pageDownKey, 0},
                              {"F1", juce::KeyPress::F1Key, 0},
                              {"F2", juce::KeyPress::F2Key, 0},
                              {"F3", juce::KeyPress::F3Key, 0},
                              {"F4", juce::KeyPress::F4Key, 0},
                              {"F5", juce::KeyPress::F5Key, 0},
                              {"F6", juce::KeyPress::F6Key, 0},
                              {"F7", juce::KeyPress::F7Key, 0},
                              {"F8", juce::KeyPress::F8Key, 0},
                              {"F9", juce::KeyPress::F9Key, 0},
                              {"F10", juce::KeyPress::F10Key, 0},
                              {"F11", juce::KeyPress::F11Key, 0},
                              {"F12", juce::KeyPress::F12Key, 0}};

// Space and above, except DEL; tab, return and other control characters are refused by typeText
// and by parseKey's single-character path.
bool isPrintable (juce::juce_wchar character)
{
    return character >= 0x20 && character != 0x7f;
}

/** A key typed alone: its code is the character, as the X server's key lookup gives it. */
juce::KeyPress makeTypedKey (juce::juce_wchar character, juce::ModifierKeys keys)
{
    // An upper-case letter brings shift with it, so typing "A" reports shift as well as the
    // character.
    if (juce::CharacterFunctions::isUpperCase (character))
        keys = keys.withFlags (juce::ModifierKeys::shiftModifier);

    // With ctrl or alt held the lookup gives a control character, which no text field types.
    const bool typesText = !keys.isCtrlDown() && !keys.isAltDown();
    // The key code is the character itself, so "a" and "A" have different codes.
    return juce::KeyPress ((int) character, keys, typesText ? character : 0);
}

/** Reads "ctrl+shift+a" into the key and its modifiers; false for an unknown name. */
bool parseKey (const juce::String& name, juce::KeyPress& key)
{
    // The last "+" ends the modifiers, so that "shift++" is the plus key with shift.
    const auto split = name.length() > 1 ? name.substring (0, name.length() - 1).lastIndexOfChar ('+') : -1;
    // With "ctrl+shift+a" split is 10 and last is "a"; with "shift++" the final character is left
    // out of the search, so split is 5 and last is "+"; with "a" split is -1 and last is the whole
    // name.
    const auto last = name.substring (split + 1);
    juce::ModifierKeys keys;

    // When split is -1 the modifier text is empty and is read as no modifiers; an unknown modifier
    // name fails the whole key.
    if (!PeerInput::parseModifiers (name.substring (0, juce::jmax (0, split)), keys))
        return false;

    for (const auto& named : namedKeys)
    {
        // Names match case-sensitively, so "Return" is known but "return" is not.
        if (last == named.name)
        {
            const bool typesText = !keys.isCtrlDown() && !keys.isAltDown();
            // As in makeTypedKey, ctrl or alt drops the typed character, so ctrl+Return reaches
            // key listeners without text.
            key = juce::KeyPress (named.code, keys, typesText ? named.text : 0);
            return true;
        }
    }

    // Anything that is neither a named key nor a single printable character is unknown.
    if (last.length() != 1 || !isPrintable (last[0]))
        return false;

    key = makeTypedKey (last[0], keys);
    return true;
}
} // namespace

bool PeerInput::parseModifiers (const juce::String& names, juce::ModifierKeys& keys)
{
    // keys is reset first; after a failed parse it holds only the modifiers read before the bad
    // name.
    keys = {};

    for (const auto& part : juce::StringArray::fromTokens (names, "+", {}))
    {
        const auto lower = part.toLowerCase();

        // Names are compared in lower case, so "Ctrl", "CONTROL" and "control" all mean ctrl.
        if (lower == "ctrl" || lower == "control")
            keys = keys.withFlags (juce::ModifierKeys::ctrlModifier);
        else if (lower == "shift")
            keys = keys.withFlags (juce::ModifierKeys::shiftModifier);
        else if (lower == "alt")
            keys = keys.withFlags (juce::ModifierKeys::altModifier);
        else
            return false;
    }

    return true;
}

juce::Component* PeerInput::findComponentAt (juce::Point<int> screenPosition)
{
    auto* window = findWindowAt (screenPosition);
    // The deepest component under the point in the front-most window, found with getComponentAt in
    // window coordinates.
    return window != nullptr ? window->getComponentAt (window->getLocalPoint (nullptr, screenPosition)) : nullptr;
}

bool PeerInput::reaches (const juce::Component& component, juce::Point<int> screenPosition)
{
    auto* hit = findComponentAt (screenPosition);

    // The point must lie inside the component's own screen bounds, as well as hit something in its
    // window.
    if (hit == nullptr || !component.getScreenBounds().contains (screenPosition))
        return false;

    // A hit on a child counts, and so does a hit on an ancestor, as when the component refuses
    // hits and getComponentAt returns a parent.
    return hit == &component || component.isParentOf (hit) || hit->isParentOf (&component);
}

bool PeerInput::needsFocus (juce::Component& window)
{
    // When one of the program's peers already has focus, focus is still needed only if the process
    // is not in the foreground.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (juce::ComponentPeer::getPeer (i)->isFocused())
            return !juce::Process::isForegroundProcess();

    // No peer is focused, so focus is requested from this window's peer and the caller is told
    // that focus is needed.
    if (auto* peer = window.getPeer())
        peer->grabFocus();

    return true;
}

void PeerInput::moveTo (juce::Point<int> screenPosition)
{
    send (screenPosition, {}, nextTime());
}

void PeerInput::click (juce::Point<int> screenPosition,
                       int count,
                       Button button,
                       juce::ModifierKeys keys,
                       const std::function<void()>& betweenPresses)
{
    // The modifiers stay held through every press and release of the click and are restored when
    // click returns.
    const HeldKeys held (keys);
    const juce::ModifierKeys pressed (button == Button::left ? juce::ModifierKeys::leftButtonModifier
                                                             : juce::ModifierKeys::rightButtonModifier);
    moveTo (screenPosition);

    for (int i = 0; i < count; ++i)
    {
        // Only the first press waits out the double-click timeout after the previous press; later
        // presses use plain successive times, so they make one double or triple click.
        lastPressMs = i == 0 ? nextClickTime() : nextTime();
        send (screenPosition, pressed, lastPressMs);
        send (screenPosition, {}, nextTime());

        // betweenPresses runs after each release except the last, for example once for a double
        // click.
        if (betweenPresses != nullptr && i + 1 < count)
            betweenPresses();
    }
}

void PeerInput::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    const juce::ModifierKeys pressed (juce::ModifierKeys::leftButtonModifier);
    moveTo (from);
    // A drag starts as a new click, never merged with a previous press.
    lastPressMs = nextClickTime();
    send (from, pressed, lastPressMs);

    for (int i = 1; i <= steps; ++i)
        send (from + (to - from) * i / steps, pressed, nextTime());

    send (to, {}, nextTime());
}

void PeerInput::turnWheel (juce::Point<int> screenPosition, int notches)
{
    moveTo (screenPosition);

    // The window is looked up again for each notch, so once the window under the point goes, the
    // remaining notches go elsewhere or nowhere.
    for (int i = 0; i < std::abs (notches); ++i)
    {
        if (auto* window = findWindowAt (screenPosition))
        {
            juce::MouseWheelDetails wheel{};
            // Positive notches give a positive deltaY, each the size of one notch.
            wheel.deltaY = notches > 0 ? wheelNotch : -wheelNotch;
            auto* peer = window->getPeer();
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (screenPosition.toFloat()),
                                    nextTime(),
                                    wheel);
        }
    }
}

bool PeerInput::pressKey (const juce::String& name)
{
    juce::KeyPress key;

    if (!parseKey (name, key))
        return false;

    sendKey (key);
    return true;
}

bool PeerInput::typeText (const juce::String& text)
{
    // The whole text is checked before any key is sent, so a refused text types nothing.
    for (auto character : text)
        if (!isPrintable (character))
            return false;

    for (auto character : text)
        sendKey (makeTypedKey (character, {}));

    return true;
}

void PeerInput::send (juce::Point<int> screenPosition, juce::ModifierKeys buttons, juce::int64 time)
{
    // While a button is held, the window that took the press gets everything, as under a pointer grab.
    if (!juce::ComponentPeer::isValidPeer (grabbing))
        grabbing = nullptr;

    // Without a grab, the event goes to the peer of the window under the pointer, which may be
    // none.
    auto* window = findWindowAt (screenPosition);
    auto* peer = grabbing != nullptr ? grabbing : window != nullptr ? window->getPeer() : nullptr;
    // A press is a change: a button is down in this event while none was down in the global state
    // before it.
    const bool press = buttons.isAnyMouseButtonDown() && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

    // Menus and tooltips look where the pointer is.
    juce::Desktop::setMousePosition (screenPosition);
    // The global button flags follow buttons, while the keyboard flags are left to HeldKeys; this
    // happens even when no peer gets the event.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (
        buttons.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers);

    if (peer == nullptr)
        return;

    // A press brings its window to the front and makes it active, as clicking a window does.
    if (press)
        peer->toFront (true);

    // Set before delivery, so a release ends the grab and the next event goes to the window under
    // the pointer.
    grabbing = buttons.isAnyMouseButtonDown() ? peer : nullptr;

    if (juce::ComponentPeer::isValidPeer (peer))
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->globalToLocal (screenPosition.toFloat()),
                                juce::ModifierKeys::currentModifiers,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                time);
}

void PeerInput::sendKey (const juce::KeyPress& key)
{
    // The modifiers are held across key down, key press and key up, then restored.
    const HeldKeys held (key.getModifiers());

    // A key may close the window it went to: each step finds the peer again.
    for (auto step : {0, 1, 2})
    {
        auto* peer = findKeyPeer();

        if (peer == nullptr)
            return;

        // Step 0 sends key down, step 1 the key press and step 2 key up.
        if (step == 1)
            peer->handleKeyPress (key);
        else
            peer->handleKeyUpOrDown (step == 0);
    }
}

juce::int64 PeerInput::nextTime()
{
    // Always increasing: two calls in the same millisecond give t and t+1.
    lastEventMs = std::max (juce::Time::currentTimeMillis(), lastEventMs + 1);
    return lastEventMs;
}

juce::int64 PeerInput::nextClickTime()
{
    // nextTime moves the clock on first, then the result is pushed past the last press by more
    // than the double-click timeout; with a 400 ms timeout and a press at 1000, the click lands at
    // 1401 or later.
    lastEventMs = std::max (nextTime(), lastPressMs + juce::MouseEvent::getDoubleClickTimeout() + 1);
    return lastEventMs;
}
