#include "ui/devices/DeviceListPanel.h"

#include "app/Palette.h"
#include "device/ZelkCorvaneSession.h"

DeviceListPanel::DeviceListPanel (ZelkCorvaneSession& deviceSession,
                                  Property<int>& selected,
                                  Property<int>& settings,
                                  Signal<int>& chosen)
    : session (deviceSession), selectedDeviceId (selected), settingsDeviceId (settings), deviceChosen (chosen)
{
    setOpaque (true);
    devicesConnection = session.devicesChanged.connectScoped ([this] (bool) { rebuild(); });
    rebuild();
}

DeviceListPanel::~DeviceListPanel()
{
    devicesConnection.reset();
    tiles.clear();
}

void DeviceListPanel::rebuild()
{
    if (committingNames)
        return;

    {
        // The tiles go with their editors, which the framework does not close first.
        const juce::ScopedValueSetter<bool> committing (committingNames, true);

        for (auto* tile : tiles)
            tile->commitNameEdit();
    }

    tiles.clear();
    auto y = 0;

    for (auto id : session.getOrderedDeviceIds())
    {
        auto& slot = session.getDeviceSlot (id);

        if (!slot.present.get())
            continue;

        auto* tile =
            tiles.add (std::make_unique<ZelkCorvaneDevice> (slot, selectedDeviceId, settingsDeviceId, deviceChosen));
        tile->setBounds (0, y, width, tileHeight);
        addAndMakeVisible (tile);
        y += rowHeight;
    }

    setSize (width, y);
}

void DeviceListPanel::paint (juce::Graphics& g)
{
    g.fillAll (getColour (21));
}
