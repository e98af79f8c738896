/*
 * Keeps a fixed catalogue of the maker's products and a changeable list of supported rows that
 * starts as a copy of it. Every lookup walks the supported rows in order and takes the first one
 * whose vendor id and product or boot-loader id match. setSupportedProducts() refills that list
 * from the catalogue.
 */
#include "device/KnownDevice.h"

namespace
{
std::list<KnownDevice>& supportedRows()
{
    // Copied from the catalogue on first use, then changed only by setSupportedProducts().
    static std::list<KnownDevice> rows = knownDeviceCatalogue();
    return rows;
}

constexpr juce::uint16 noBootloader = 0xFFFF;

bool matchesProduct (const KnownDevice& row, juce::uint16 productId)
{
    // 0xFFFF says the product has no boot loader; it is not a product id a unit could match.
    return row.productId == productId ||
           (row.bootloaderProductId != noBootloader && row.bootloaderProductId == productId);
}

const KnownDevice* findSupportedRow (juce::uint16 vendorId, juce::uint16 productId)
{
    // List order decides which row a lookup returns when several match.
    for (auto& row : supportedRows())
        if (row.vendorId == vendorId && matchesProduct (row, productId))
            return &row;

    return nullptr;
}

bool isUnit (juce::uint16 vendorId, juce::uint16 productId)
{
    return vendorId == makerVendorId && (productId == transmitterProductId || productId == receiverProductId);
}
} // namespace

const std::list<KnownDevice>& knownDeviceCatalogue()
{
    // The maker's other products (microphones, an audio interface, a console) are never selected,
    // so only the two units have rows.
    static const std::list<KnownDevice> catalogue{
        {makerVendorId, transmitterProductId, noBootloader, 0, "Vel2 TX"},
        {makerVendorId, receiverProductId, noBootloader, 0, "Vel2 RX"},
    };
    return catalogue;
}

const std::list<KnownDevice>& supportedDevices()
{
    return supportedRows();
}

void setSupportedProducts (const std::list<juce::uint16>& productIds)
{
    auto& rows = supportedRows();
    // An empty id list leaves no supported rows, so isKnownDevice() then rejects every unit; an id
    // listed twice adds its row twice.
    rows.clear();

    for (auto productId : productIds)
    {
        const auto& catalogue = knownDeviceCatalogue();
        auto row =
            std::find_if (catalogue.begin(),
                          catalogue.end(),
                          [productId] (const KnownDevice& candidate) { return candidate.productId == productId; });

        if (row != catalogue.end())
            rows.push_back (*row);
    }
}

bool isKnownDevice (juce::uint16 vendorId, juce::uint16 productId)
{
    return findSupportedRow (vendorId, productId) != nullptr;
}

juce::String getKnownDeviceName (juce::uint16 vendorId, juce::uint16 productId)
{
    auto* row = findSupportedRow (vendorId, productId);
    return row != nullptr ? row->name : juce::String();
}

FirmwareVersion getPackagedFirmwareVersion (juce::uint16 vendorId, juce::uint16 productId)
{
    // Only the transmitter and receiver product ids carry a packaged version; any other id, a
    // boot-loader id included, gets the default.
    return isUnit (vendorId, productId) ? FirmwareVersion{1, 6, 8} : FirmwareVersion{};
}
