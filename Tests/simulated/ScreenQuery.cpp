#include "simulated/ScreenQuery.h"

#include <typeinfo>

namespace ScreenQuery
{
namespace
{
/** Mangled class names end in the plain name preceded by its length ("17ZelkCorvaneDevice"),
    and a nested class's in an "E" after that ("N13MainComponent16NoDevicesOverlayE"). */
bool isOfKind (const juce::Component& component, const juce::String& kind)
{
    const juce::String name (typeid (component).name());
    const auto lengthAndName = juce::String (kind.length()) + kind;
    return name.endsWith (lengthAndName) || name.endsWith (lengthAndName + "E");
}

/** Some of it is on the screen: not scrolled or pushed out of the parents that clip it. */
bool isUncovered (const juce::Component& component)
{
    auto area = component.getScreenBounds();

    for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        area = area.getIntersection (parent->getScreenBounds());

    return !area.isEmpty();
}

/** The state the locator asks for, if any: enabled, and a button's toggle. */
bool isInState (const juce::Component& component, const Locator& locator)
{
    if (locator.enabled.has_value() && component.isEnabled() != *locator.enabled)
        return false;

    if (!locator.toggled.has_value())
        return true;

    auto* button = dynamic_cast<const juce::Button*> (&component);
    return button != nullptr && button->getToggleState() == *locator.toggled;
}

juce::Component* findWithin (juce::Component& component, const Locator& locator)
{
    if (!component.isVisible() || !isUncovered (component))
        return nullptr;

    for (int i = component.getNumChildComponents(); --i >= 0;)
        if (auto* found = findWithin (*component.getChildComponent (i), locator))
            return found;

    if (locator.text.isNotEmpty() && getShownText (component) != locator.text)
        return nullptr;

    if (locator.id.isNotEmpty() && component.getComponentID() != locator.id)
        return nullptr;

    if (locator.kind.isEmpty())
        return isInState (component, locator) ? &component : nullptr;

    // With a text, the kind is the text's component or one around it.
    for (auto* around = &component; around != nullptr; around = around->getParentComponent())
        if (isOfKind (*around, locator.kind))
            return isInState (*around, locator) ? around : nullptr;

    return nullptr;
}
} // namespace

juce::Result Locator::parse (const juce::var& arguments, Locator& locator)
{
    locator.text = arguments["text"].toString();
    locator.kind = arguments["kind"].toString();
    locator.id = arguments["id"].toString();

    for (auto [key, state] : {std::pair ("enabled", &locator.enabled), {"toggled", &locator.toggled}})
    {
        if (!arguments.hasProperty (key))
            continue;

        if (!arguments[key].isBool())
            return juce::Result::fail ("expected \"" + juce::String (key) + "\": true or false");

        *state = (bool) arguments[key];
    }

    if (locator.text.isEmpty() && locator.kind.isEmpty() && locator.id.isEmpty())
        return juce::Result::fail ("expected \"text\", \"kind\" or \"id\"");

    return juce::Result::ok();
}

juce::String Locator::describe() const
{
    juce::StringArray parts;

    if (kind.isNotEmpty())
        parts.add (kind);

    if (id.isNotEmpty())
        parts.add ("#" + id);

    if (text.isNotEmpty())
        parts.add ((parts.isEmpty() ? "\"" : "with \"") + text + "\"");

    if (enabled.has_value())
        parts.add (*enabled ? "(enabled)" : "(disabled)");

    if (toggled.has_value())
        parts.add (*toggled ? "(toggled on)" : "(toggled off)");

    return parts.joinIntoString (" ");
}

juce::String getShownText (const juce::Component& component)
{
    if (auto* label = dynamic_cast<const juce::Label*> (&component))
        return label->getText();

    if (auto* button = dynamic_cast<const juce::Button*> (&component))
        return button->getButtonText();

    if (auto* editor = dynamic_cast<const juce::TextEditor*> (&component))
        return editor->getText();

    // A menu's items draw their texts themselves and tell them only to accessibility.
    if (auto* handler = const_cast<juce::Component&> (component).getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem)
            return handler->getTitle();

    return {};
}

juce::Component* find (const Locator& locator)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window->isShowing())
            if (auto* found = findWithin (*window, locator))
                return found;

    return nullptr;
}
} // namespace ScreenQuery
