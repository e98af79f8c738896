#pragma once

#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "device/Signal.h"
#include "ui/devices/ZelkCorvaneDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZelkCorvaneSession;

/**
    A tile for every present unit, transmitters first, each group by ascending id, one row of
    rowHeight pixels each (a tile and a 1-pixel gap). Every change to the set of units builds the
    tiles again, but for the tile whose name is being typed while its unit stays: the edit goes on
    there. A tile that goes with an open editor commits it first, as a click elsewhere would. The
    sidebar shows it through its viewport. Message thread only.
*/
class DeviceListPanel : public juce::Component
{
public:
    static constexpr int width = 276, tileHeight = 90, rowHeight = 91;

    DeviceListPanel (ZelkCorvaneSession& session,
                     Property<int>& selectedDeviceId,
                     Property<int>& settingsDeviceId,
                     Signal<int>& deviceChosen);
    ~DeviceListPanel() override;

    int getNumTiles() const { return tiles.size(); }
    ZelkCorvaneDevice* getTile (int index) const { return tiles[index]; }

    void paint (juce::Graphics& g) override;

private:
    void rebuild();

    ZelkCorvaneSession& session;
    Property<int>& selectedDeviceId;
    Property<int>& settingsDeviceId;
    Signal<int>& deviceChosen;
    juce::OwnedArray<ZelkCorvaneDevice> tiles;
    ScopedConnection devicesConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceListPanel)
};
