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

juce::Component* findWithin (juce::Component& component, const Locator& locator)
{
    if (!component.isVisible() || !isUncovered (component))
        return nullptr;

    for (int i = component.getNumChildComponents(); --i >= 0;)
        if (auto* found = findWithin (*component.getChildComponent (i), locator))
            return found;

    if (locator.text.isNotEmpty() && getShownText (component) != locator.text)
        return nullptr;

    if (locator.kind.isEmpty())
        return &component;

    // With a text, the kind is the text's component or one around it.
    for (auto* around = &component; around != nullptr; around = around->getParentComponent())
        if (isOfKind (*around, locator.kind))
            return around;

    return nullptr;
}
} // namespace

juce::Result Locator::parse (const juce::var& arguments, Locator& locator)
{
    locator.text = arguments["text"].toString();
    locator.kind = arguments["kind"].toString();

    if (locator.text.isEmpty() && locator.kind.isEmpty())
        return juce::Result::fail ("expected \"text\" or \"kind\"");

    return juce::Result::ok();
}

juce::String Locator::describe() const
{
    if (kind.isEmpty())
        return "\"" + text + "\"";

    return text.isEmpty() ? kind : kind + " with \"" + text + "\"";
}

juce::String getShownText (const juce::Component& component)
{
    if (auto* label = dynamic_cast<const juce::Label*> (&component))
        return label->getText();

    if (auto* button = dynamic_cast<const juce::Button*> (&component))
        return button->getButtonText();

    if (auto* editor = dynamic_cast<const juce::TextEditor*> (&component))
        return editor->getText();

    // An alert draws its title itself, above its message.
    if (auto* alert = dynamic_cast<const juce::AlertWindow*> (&component))
        return alert->getName();

    // A pop-up menu's item draws its text itself and tells it only to accessibility clients.
    if (isOfKind (component, "ItemComponent"))
        if (auto* handler = const_cast<juce::Component&> (component).getAccessibilityHandler())
            return handler->getTitle();

    return {};
}

bool isEnabled (const juce::Component& component)
{
    // A menu item's own enabled state says nothing: what it offers accessibility clients does.
    if (isOfKind (component, "ItemComponent"))
    {
        auto* handler = const_cast<juce::Component&> (component).getAccessibilityHandler();
        const auto& actions = handler != nullptr ? handler->getActions() : juce::AccessibilityActions();
        return actions.contains (juce::AccessibilityActionType::press) ||
               actions.contains (juce::AccessibilityActionType::showMenu);
    }

    return component.isEnabled();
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
