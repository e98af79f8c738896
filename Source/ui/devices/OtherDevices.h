#pragma once

#include "device/Property.h"
#include "device/ScopedConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZelkCorvaneSession;

/**
    The row at the bottom of the collapsed sidebar: a chevron pointing back, a badge with the
    number of the other connected units and a sentence. A press anywhere on it (but the second of
    a double click) clears the selection, so that the sidebar lists every unit again. Message
    thread only.
*/
class OtherDevices : public juce::Component
{
public:
    OtherDevices (ZelkCorvaneSession& session, Property<int>& selectedDeviceId);
    ~OtherDevices() override;

    /** The number of present units besides the selected one. */
    int getOtherCount() const { return otherCount; }
    juce::String getSentence() const { return sentence.getText(); }
    juce::Rectangle<int> getSentenceBounds() const { return sentence.getBounds(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateCount();

    ZelkCorvaneSession& session;
    Property<int>& selectedDeviceId;
    juce::TextEditor sentence;
    std::unique_ptr<juce::Drawable> chevron;
    int otherCount = 0;
    ScopedConnection devicesConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OtherDevices)
};
