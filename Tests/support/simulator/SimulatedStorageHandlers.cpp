// The simulated transmitter's storage switch: 'Q' on report 1, byte 1 = 0 shows the storage as a
// drive, 1 stops showing it. No reply is sent, as the unit sends none.
#include "support/simulator/SimulatedHandlerTable.h"
#include "support/simulator/SimulatedStorage.h"
#include "support/simulator/SimulatedUnit.h"

namespace
{
void showOrStop (SimulatedUnit& unit, const SimulatedRequest& request)
{
    const bool show = request.payload.size() > 1 && request.payload[1] == 0x00;
    // The drive's volume serial is the USB serial read as hexadecimal.
    const auto serial = VolumeFinder::serialText ((juce::uint32) unit.getSettings().serialNumber.getHexValue64());

    const auto leaveFor = unit.withState<SimulatedStorage> (
        [&] (SimulatedStorage& storage)
        {
            storage.requests.push_back (show);

            if (storage.volumes != nullptr)
            {
                if (show)
                    storage.volumes->presentAfter (serial, storage.folder, storage.driveDelayMs);
                else
                    storage.volumes->withdraw (serial);
            }

            return show ? storage.leaveUsbForMs : 0;
        });

    if (leaveFor > 0)
        unit.unplugFor (leaveFor);
}

const SimulatedHandlerRegistration storageSwitch{1, 'Q', showOrStop};
} // namespace
