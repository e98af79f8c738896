#pragma once

#include <juce_graphics/juce_graphics.h>

#include <ostream>

// How GoogleTest prints JUCE's geometry and colours in a failure, instead of their raw bytes.
namespace juce
{
template <typename Value>
void PrintTo (const Rectangle<Value>& r, std::ostream* out)
{
    *out << "(" << r.getX() << ", " << r.getY() << ", " << r.getWidth() << ", " << r.getHeight() << ")";
}

inline void PrintTo (const Colour& c, std::ostream* out)
{
    *out << "0x" << c.toDisplayString (true).toLowerCase();
}
} // namespace juce
