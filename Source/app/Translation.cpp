/*
 * Installs the embedded English text for any code passed, keeping the code in a function-local
 * static created on first use.
 */
#include "app/Translation.h"

#include "UiResources.h"

namespace
{
juce::String& languageCode()
{
    static juce::String code;
    return code;
}
} // namespace

void setLanguage (const juce::String& code)
{
    const auto text = juce::String::fromUTF8 (UiResources::translation_en_txt, UiResources::translation_en_txtSize);
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (text, true));
    languageCode() = code;
}

juce::String getLanguageCode()
{
    return languageCode();
}
