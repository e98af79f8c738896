#include "simulated/ScreenQuery.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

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

bool matches (juce::Component& component, const Locator& locator, juce::Component*& match)
{
    match = nullptr;
    const auto& kind = locator.kind;

    if (locator.text.isNotEmpty() && getShownText (component) != locator.text)
        return false;

    if (locator.containing.isNotEmpty() && !getShownText (component).contains (locator.containing))
        return false;

    if (locator.id.isNotEmpty() && component.getComponentID() != locator.id)
        return false;

    if (kind.isEmpty())
    {
        match = &component;
        return true;
    }

    // With a text, the kind is the text's component or one around it.
    for (auto* around = &component; around != nullptr; around = around->getParentComponent())
    {
        if (isOfKind (*around, kind))
        {
            match = around;
            return true;
        }
    }

    return false;
}

/** Every showing component within `component` that shows the text and is of the kind, front-most first. */
void findAllWithin (juce::Component& component, const Locator& locator, std::vector<juce::Component*>& found)
{
    if (!component.isVisible() || !isUncovered (component))
        return;

    for (int i = component.getNumChildComponents(); --i >= 0;)
        findAllWithin (*component.getChildComponent (i), locator, found);

    juce::Component* match = nullptr;

    if (matches (component, locator, match) && std::find (found.begin(), found.end(), match) == found.end())
        found.push_back (match);
}

std::vector<juce::Component*> findAll (const Locator& locator)
{
    auto& desktop = juce::Desktop::getInstance();
    std::vector<juce::Component*> found;

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window->isShowing())
            findAllWithin (*window, locator, found);

    return found;
}

/** How far apart two rectangles are at their nearest points; 0 when they touch or overlap. */
int getGap (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    const auto dx = juce::jmax (0, a.getX() - b.getRight(), b.getX() - a.getRight());
    const auto dy = juce::jmax (0, a.getY() - b.getBottom(), b.getY() - a.getBottom());
    return (int) std::hypot (dx, dy);
}

/** The text lies under the component, within its width: the caption of a control. */
/** A pop-up menu's item (a class of the menu's own) tells what it shows only to assistive technology. */
juce::AccessibilityHandler* getMenuItemHandler (juce::Component& component)
{
    return isOfKind (component, "ItemComponent") ? component.getAccessibilityHandler() : nullptr;
}

bool isAbove (const juce::Component& component, const juce::Component& text)
{
    const auto area = component.getScreenBounds(), below = text.getScreenBounds();
    return below.getY() >= area.getCentreY() && below.getX() < area.getRight() && below.getRight() > area.getX();
}
} // namespace

juce::Result Locator::parse (const juce::var& arguments, Locator& locator)
{
    locator.text = arguments["text"].toString();
    locator.kind = arguments["kind"].toString();
    locator.above = arguments["above"].toString();
    locator.near = arguments["near"].toString();
    locator.containing = arguments["containing"].toString();
    locator.id = arguments["id"].toString();

    if (locator.text.isEmpty() && locator.kind.isEmpty() && locator.containing.isEmpty() && locator.id.isEmpty())
        return juce::Result::fail ("expected \"text\", \"containing\", \"kind\" or \"id\"");

    return juce::Result::ok();
}

juce::String Locator::describe() const
{
    const auto shown = text.isNotEmpty()         ? "\"" + text + "\""
                       : containing.isNotEmpty() ? "\"..." + containing + "...\""
                                                 : juce::String();
    auto description = kind.isEmpty() ? shown : shown.isEmpty() ? kind : kind + " with " + shown;

    if (id.isNotEmpty())
        description << (description.isEmpty() ? "#" : " #") << id;

    if (above.isNotEmpty())
        description << " above \"" << above << "\"";

    if (near.isNotEmpty())
        description << " near \"" << near << "\"";

    return description;
}

juce::String getShownText (juce::Component& component)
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

    // A menu's items are drawn by the menu; they say what they show to assistive technology
    // (also when they cannot be chosen, though they then take no part in it otherwise).
    if (auto* handler = getMenuItemHandler (component))
        return handler->getTitle();

    return {};
}

bool isEnabled (juce::Component& component)
{
    // A menu item's own enabled state says nothing: what it offers assistive technology does.
    if (auto* handler = getMenuItemHandler (component))
    {
        const auto& actions = handler->getActions();
        return actions.contains (juce::AccessibilityActionType::press) ||
               actions.contains (juce::AccessibilityActionType::showMenu);
    }

    return component.isEnabled();
}

std::optional<bool> isTicked (juce::Component& component)
{
    if (auto* button = dynamic_cast<const juce::Button*> (&component))
        return button->getToggleState();

    if (auto* handler = getMenuItemHandler (component))
        return handler->getCurrentState().isChecked();

    return std::nullopt;
}

juce::Component* find (const Locator& locator)
{
    const auto candidates = findAll (locator);

    if (locator.above.isEmpty() && locator.near.isEmpty())
        return candidates.empty() ? nullptr : candidates.front();

    // The candidate nearest above one of the texts, or nearest to one.
    Locator reference;
    reference.text = locator.above.isNotEmpty() ? locator.above : locator.near;
    const auto references = findAll (reference);
    juce::Component* nearest = nullptr;
    auto nearestDistance = std::numeric_limits<int>::max();

    for (auto* candidate : candidates)
    {
        for (auto* reference : references)
        {
            const auto area = candidate->getScreenBounds(), other = reference->getScreenBounds();
            const auto distance = locator.above.isNotEmpty() ? other.getY() - area.getBottom() : getGap (area, other);
            const bool fits = reference != candidate && (locator.above.isEmpty() || isAbove (*candidate, *reference));

            if (fits && distance < nearestDistance)
            {
                nearest = candidate;
                nearestDistance = distance;
            }
        }
    }

    return nearest;
}
} // namespace ScreenQuery
