#pragma once

#include "ui/export/FolderChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The desktop's own folder dialog where the desktop offers one (zenity or kdialog, as JUCE finds
    them), else JUCE's folder browser. The chooser is kept until it has answered: JUCE's
    asynchronous chooser ends its dialog when it is destroyed.
*/
class NativeFolderChooser : public FolderChooser
{
public:
    NativeFolderChooser() = default;
    ~NativeFolderChooser() override;

    void chooseFolder (const juce::String& title,
                       const juce::File& initialFolder,
                       std::function<void (const juce::File&)> chosen) override;

private:
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NativeFolderChooser)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeFolderChooser)
};
