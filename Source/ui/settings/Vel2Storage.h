#pragma once

#include "device/DeviceSlot.h"
#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "ui/settings/Vel2Settings.h"

#include <functional>

/**
    The storage of a transmitter: compressed or uncompressed recording, how full the drive is and
    how many hours of recording remain, and deleting all recordings (which formats the unit's
    storage). While the unit's drive is asked for and not yet known it shows "CALCULATING" and is
    busy, which keeps the other settings disabled. The busy state follows the shown unit: another
    unit, or the unit leaving, ends it.
*/
class Vel2Settings::Vel2Storage : public juce::Component, public juce::ComboBox::Listener, public juce::Button::Listener
{
public:
    /** Free and total bytes of a drive; both 0 when they cannot be asked. */
    struct Space
    {
        juce::int64 freeBytes = 0, totalBytes = 0;
    };

    using SpaceQuery = std::function<Space (const juce::File& drive)>;

    /** Bytes a recording takes per sample at 48000 samples per second. */
    static constexpr double uncompressedBytesPerSample = 3.052205882352941;
    static constexpr double compressedBytesPerSample = 0.5227591036414566;
    /** The bar never shows less than this. */
    static constexpr double minimumProgress = 0.09;

    /** Asks the drive's own filesystem for its space unless given another way. */
    Vel2Storage (ZelkCorvaneSession& session, Vel2DiskFormatter& formatter, SpaceQuery spaceQuery = {});
    ~Vel2Storage() override;

    /** The unit shown; -1 for none. */
    Property<int> deviceId{-1};
    /** True while the shown transmitter's drive is awaited. */
    Property<bool> busy{false};

    /** The bar's value: the used fraction 0 to 1, or -1 while the drive is awaited. */
    double progress = 0.0;

    juce::String getStatusText() const { return statusLabel.getText(); }
    juce::ComboBox& getModeBox() { return modeBox; }
    juce::Button& getDeleteButton() { return deleteButton; }
    bool isOverwriteIconShown() const { return overwriteIcon != nullptr && overwriteIcon->isVisible(); }

    /** Shows the shown unit's storage state anew. */
    void updateStatus();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;

private:
    void detach();
    void attach (int id);
    void showMode (juce::uint8 uncompressed);
    void confirmDeletion();
    void deleteRecordingsOf (int targetId);

    ZelkCorvaneSession& session;
    Vel2DiskFormatter& formatter;
    SpaceQuery getSpace;

    juce::Label recordingLabel;
    juce::ComboBox modeBox;
    juce::ProgressBar bar{progress};
    juce::Label statusLabel;
    juce::DrawableButton deleteButton{"Delete", juce::DrawableButton::ImageOnButtonBackgroundOriginalSize};
    std::unique_ptr<juce::Drawable> overwriteIcon;

    std::vector<ScopedConnection> slotConnections;
    std::vector<ScopedConnection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Vel2Storage)
};
