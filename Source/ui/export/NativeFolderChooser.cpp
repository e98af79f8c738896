#include "ui/export/NativeFolderChooser.h"

NativeFolderChooser::~NativeFolderChooser() = default;

void NativeFolderChooser::chooseFolder (const juce::String& title,
                                        const juce::File& initialFolder,
                                        std::function<void (const juce::File&)> chosen)
{
    // One dialog at a time: a second request while one is open is not answered.
    if (chooser != nullptr)
        return;

    chooser = std::make_unique<juce::FileChooser> (title, initialFolder, "*", true);
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    chooser->launchAsync (flags,
                          [weakThis = juce::WeakReference<NativeFolderChooser> (this),
                           chosen = std::move (chosen)] (const juce::FileChooser& answered)
                          {
                              const auto folder = answered.getResult();

                              // The chooser may not be destroyed inside its own callback: it goes
                              // after the answer has been handed on.
                              if (weakThis != nullptr)
                                  juce::MessageManager::callAsync (
                                      [weakThis]
                                      {
                                          if (weakThis != nullptr)
                                              weakThis->chooser.reset();
                                      });

                              chosen (folder);
                          });
}
