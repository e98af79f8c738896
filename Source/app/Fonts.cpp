#include "app/Fonts.h"

#include "UiResources.h"

#include <array>

namespace
{
// Pixels per point of the layouts' metric: (ascent + descent) / units per em of the Arimo faces.
constexpr float pixelsPerPoint = 1.1171875f;

struct EmbeddedFace
{
    const char* data;
    int size;
};

// Indexed by FontStyle.
const std::array<EmbeddedFace, 4> embeddedFaces{{
    {UiResources::ArimoBold_ttf, UiResources::ArimoBold_ttfSize},
    {UiResources::ArimoBoldItalic_ttf, UiResources::ArimoBoldItalic_ttfSize},
    {UiResources::ArimoItalic_ttf, UiResources::ArimoItalic_ttfSize},
    {UiResources::ArimoRegular_ttf, UiResources::ArimoRegular_ttfSize},
}};

/** Keeps the typefaces made so far; deleted with JUCE's other singletons when the GUI shuts down,
    so no typeface outlives the font engine it was made by. */
class TypefaceCache : private juce::DeletedAtShutdown
{
public:
    ~TypefaceCache() override { clearSingletonInstance(); }

    juce::Typeface::Ptr get (size_t style)
    {
        auto& typeface = typefaces[style];
        if (typeface == nullptr)
            typeface = juce::Typeface::createSystemTypefaceFor (embeddedFaces[style].data,
                                                                static_cast<size_t> (embeddedFaces[style].size));
        return typeface;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (TypefaceCache)

private:
    std::array<juce::Typeface::Ptr, 4> typefaces;
};

JUCE_IMPLEMENT_SINGLETON (TypefaceCache)
} // namespace

juce::Typeface::Ptr getTypeface (int style)
{
    const auto index =
        (style >= bold && style <= regular) ? static_cast<size_t> (style) : static_cast<size_t> (regular);
    return TypefaceCache::getInstance()->get (index);
}

juce::Font makeFont (int style, float size)
{
    return juce::Font (getTypeface (style)).withHeight (size * pixelsPerPoint);
}
