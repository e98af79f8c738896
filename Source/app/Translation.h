#pragma once

#include <juce_core/juce_core.h>

/** Installs the program's English text as the framework's current translation, so every screen
    finds its words with juce::translate (key); keys are matched whatever their letter case, and
    a key the text lacks is shown as written. The program speaks only English: the code is kept
    as the program's language and nothing else changes with it. */
void setLanguage (const juce::String& languageCode);

/** The language code given to setLanguage at start ("en"); empty before. */
juce::String getLanguageCode();
