#pragma once

#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "device/Signal.h"
#include "ui/waveform/JumpTarget.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class AudioExporter;
class FilePlayer;
class MessagesOverlay;
class SettingsPage;
class TransportPanel;
class Vel2DiskFormatter;
class WaveformPanel;
class ZelkCorvaneContents;
class ZelkCorvaneSession;

/**
    The right-hand column of the main window: a unit's settings page, or the selected recording's
    waveform with the transport bar under it, over the messages overlay that explains an empty
    state. It owns the two jump targets that the waveform's markers set and the transport's jump
    buttons use. Message thread only.
*/
class RightPanel : public juce::Component
{
public:
    static constexpr int transportHeight = 80;

    RightPanel (ZelkCorvaneSession& session,
                FilePlayer& player,
                juce::AudioFormatManager& formatManager,
                Property<int>& settingsDeviceId,
                AudioExporter& exporter,
                Property<int>& selectedDeviceId,
                ZelkCorvaneContents& contents,
                Vel2DiskFormatter& formatter,
                Signal<bool>& showFirmwareUpdate);
    ~RightPanel() override;

    /** Output-sample position of the first marker after the play position, or the end; noJumpTarget for none. */
    Property<std::uint64_t> nextJumpTarget{noJumpTarget};
    /** Output-sample position of the last marker before the play position, or the start; noJumpTarget for none. */
    Property<std::uint64_t> previousJumpTarget{noJumpTarget};

    SettingsPage& getSettingsPage() { return *settingsPage; }
    WaveformPanel& getWaveformView() { return *waveformView; }
    TransportPanel& getTransport() { return *transport; }
    MessagesOverlay& getMessagesOverlay() { return *messagesOverlay; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void updateVisibility();

    Property<int>& settingsDeviceId;
    Property<int>& selectedDeviceId;
    ZelkCorvaneContents& contents;

    std::unique_ptr<SettingsPage> settingsPage;
    std::unique_ptr<WaveformPanel> waveformView;
    std::unique_ptr<TransportPanel> transport;
    std::unique_ptr<MessagesOverlay> messagesOverlay;

    std::vector<ScopedConnection> connections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightPanel)
};
