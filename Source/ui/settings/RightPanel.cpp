/*
 * Builds and arranges the right-hand column: the settings page, waveform view, transport and
 * messages overlay, all owned here and released in a set order. Visibility follows three values.
 * The waveform shows when both a device and a recording are selected. The settings page shows when
 * settingsDeviceId is set. The overlay and transport always show. The settings page's deviceId
 * stays bound to settingsDeviceId while the panel lives.
 */
#include "ui/settings/RightPanel.h"

#include "app/Palette.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "ui/main/MessagesOverlay.h"
#include "ui/settings/SettingsPage.h"
#include "ui/waveform/TransportPanel.h"
#include "ui/waveform/WaveformPanel.h"

RightPanel::RightPanel (ZelkCorvaneSession& session,
                        FilePlayer& player,
                        juce::AudioFormatManager& formatManager,
                        Property<int>& settingsId,
                        AudioExporter& exporter,
                        Property<int>& selectedId,
                        ZelkCorvaneContents& recordings,
                        Vel2DiskFormatter& formatter,
                        Signal<bool>& showFirmwareUpdate)
    : settingsDeviceId (settingsId), selectedDeviceId (selectedId), contents (recordings)
{
    settingsPage = std::make_unique<SettingsPage> (session, formatter, showFirmwareUpdate);
    // The waveform and transport both get the jump-target Properties, which are members
    // constructed before this body runs.
    waveformView =
        std::make_unique<WaveformPanel> (player, formatManager, nextJumpTarget, previousJumpTarget, exporter, contents);
    transport = std::make_unique<TransportPanel> (player, nextJumpTarget, previousJumpTarget);
    messagesOverlay = std::make_unique<MessagesOverlay> (session, contents, selectedDeviceId, settingsDeviceId);
    setOpaque (true);

    // The transport last, so that it lies on top.
    addAndMakeVisible (*messagesOverlay);
    // The overlay is added first, so it lies under the waveform and settings page and shows only
    // where they are hidden.
    addChildComponent (*waveformView);
    addChildComponent (*settingsPage);
    addAndMakeVisible (*transport);

    settingsPage->deviceId.bindTo (settingsDeviceId);

    connections.push_back (contents.selectedIndex.changed.connectScoped ([this] (int) { updateVisibility(); }));
    connections.push_back (selectedDeviceId.changed.connectScoped ([this] (int) { updateVisibility(); }));
    connections.push_back (settingsDeviceId.changed.connectScoped ([this] (int) { updateVisibility(); }));
    updateVisibility();
}

RightPanel::~RightPanel()
{
    // The connections go first so no updateVisibility reaches a released child. The binding is
    // then undone while the settings page still exists.
    connections.clear();
    settingsPage->deviceId.unbind();
    messagesOverlay.reset();
    transport.reset();
    waveformView.reset();
    settingsPage.reset();
}

void RightPanel::updateVisibility()
{
    // -1 means none for both device ids and the recording index.
    waveformView->setVisible (selectedDeviceId.get() != -1 && contents.selectedIndex.get() != -1);
    settingsPage->setVisible (settingsDeviceId.get() != -1);
}

void RightPanel::paint (juce::Graphics& g)
{
    g.fillAll (getColour (22));
}

void RightPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The transport takes 80 at the bottom, or all of a shorter panel; the other three share the
    // rest, so h 500 leaves 420.
    const auto t = juce::jmin (h, transportHeight);
    transport->setBounds (0, h - t, w, t);

    for (auto* view :
         std::initializer_list<juce::Component*>{settingsPage.get(), waveformView.get(), messagesOverlay.get()})
        view->setBounds (0, 0, w, h - t);
}
