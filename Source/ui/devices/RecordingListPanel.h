#pragma once

#include "ui/devices/Recordings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZelkCorvaneContents;

/** The lower part of the sidebar under a selected transmitter: the list of its recordings. */
class RecordingListPanel : public juce::Component
{
public:
    explicit RecordingListPanel (ZelkCorvaneContents& contents);
    ~RecordingListPanel() override;

    Recordings& getRecordings() { return *recordings; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    ZelkCorvaneContents& contents;
    std::unique_ptr<Recordings> recordings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingListPanel)
};
