#pragma once

#include "device/FirmwareVersion.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "device/Signal.h"
#include "ui/settings/Vel2Settings.h"
#include "ui/widgets/FillComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Vel2DiskFormatter;
class ZelkCorvaneSession;

/**
    The scrollable page of one unit: a heading with the unit's name and kind badge, the unit's
    settings, its firmware version with either an up-to-date sentence or a notice that a newer
    firmware is available (a click on it asks for the firmware update), and its serial number.
    Message thread only.
*/
class SettingsPage : public juce::Component
{
public:
    SettingsPage (ZelkCorvaneSession& session, Vel2DiskFormatter& formatter, Signal<bool>& firmwareUpdateRequest);
    ~SettingsPage() override;

    /** The unit shown; -1 for none. */
    Property<int> deviceId{-1};

    /** The heading's name: the unit's name, or the product's while the unit has none. */
    juce::String title{"Veltra II"};

    Vel2Settings& getSettings() { return *settings; }
    juce::Label& getUpdateNotice() { return updateNotice; }
    juce::Label& getUpToDateSentence() { return upToDate; }
    juce::Label& getVersionLine() { return versionLine; }
    juce::Label& getSerialLine() { return serialLine; }
    juce::Viewport& getViewport() { return viewport; }
    const juce::Drawable* getBadge() const { return badge.get(); }

    /** Where the badge is drawn: a 20 x 30 box after the heading texts. */
    juce::Rectangle<float> getBadgeBox() const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void detach();
    void show (int id);
    void showTitle (const juce::String& name);
    void makeBadge();
    juce::Font getHeadingFont() const;
    juce::Font getTitleFont() const;
    int getHeadingWidth() const;

    ZelkCorvaneSession& session;
    Signal<bool>& firmwareUpdateRequest;

    std::unique_ptr<juce::Drawable> badge;
    juce::Label firmwareHeading, versionLine, upToDate, updateNotice;
    FillComponent firmwareBand{{}};
    juce::Label hardwareHeading, serialLine;
    FillComponent hardwareBand{{}};
    std::unique_ptr<Vel2Settings> settings;
    juce::Viewport viewport;
    juce::Component content;
    FillComponent background{{}};

    ScopedConnection nameConnection;
    std::vector<ScopedConnection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};
