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
    // The tile whose name is being typed stays, with its editor, text, caret and keyboard focus,
    // while its unit is still there: a unit that comes or goes meanwhile neither ends the edit nor
    // takes the rest of the keys away from it. Any other open editor belongs to a unit that has
    // gone: it is closed before its tile goes (the framework would not close it first), and writes
    // nothing.
    std::unique_ptr<ZelkCorvaneDevice> editing;

    for (int i = tiles.size(); --i >= 0;)
    {
        if (tiles[i]->isEditingName() && tiles[i]->isUnitPresent())
            editing.reset (tiles.removeAndReturn (i));
        else
            tiles[i]->commitNameEdit();
    }

    tiles.clear();
    auto y = 0;

    for (auto id : session.getOrderedDeviceIds())
    {
        auto& slot = session.getDeviceSlot (id);

        if (!slot.present.get())
            continue;

        auto* tile = editing != nullptr && &editing->getSlot() == &slot
                         ? tiles.add (std::move (editing))
                         : tiles.add (std::make_unique<ZelkCorvaneDevice> (
                               slot, selectedDeviceId, settingsDeviceId, deviceChosen));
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
