/*
 * Tests the embedded firmware archive and loader images: which vendor, product and loader index
 * opens something, and the archive's entries in stored order. When isPlaceholderFirmware reports
 * true, it also checks the images' shape: records crossing 64 KiB, long runs, odd runs ending
 * inside a page, and runs that start on pages with gaps between them. Zip entries are opened by
 * name through openEntry, and hex text is parsed by loadHexBlocks.
 */
#include "device/FirmwareImages.h"
#include "device/HexBlock.h"

#include <gtest/gtest.h>

namespace
{
// The archive's entries in stored order, compared by index below.
const char* const entryNames[] = {
    "OlvinFp-no-nrf_v0020.spihex",
    "OlvinFp_v0020_NvsSector_default_and_asrc.hex",
    "OlvinPp-no-nrf_v0020.spihex",
    "OlvinPp_v0020_NvsSector_default_and_biquad_coeffs_enabled.hex",
    "nRF52Fp_v0020.hex",
    "nRF52Pp_v0020.hex",
    "vel2_rx_1.68_ota.bin",
    "vel2_tx_1.68_ota.bin",
};

constexpr std::uint16_t vendor = ZC_VENDOR_ID;

std::unique_ptr<juce::InputStream> openEntry (juce::ZipFile& zip, const char* name)
{
    return std::unique_ptr<juce::InputStream> (zip.createStreamForEntry (zip.getIndexOfFileName (name)));
}

void expectPlaceholderShape()
{
    if (!isPlaceholderFirmware())
        GTEST_SKIP() << "a real archive is embedded";
}
} // namespace

TEST (FirmwareImages, TransmitterAndReceiverReadTheSameArchiveInPlace)
{
    auto tx = openFirmwareImage (vendor, 0x1E);
    auto rx = openFirmwareImage (vendor, 0x1F);
    ASSERT_NE (tx, nullptr);
    ASSERT_NE (rx, nullptr);
    // Equal data pointers show both products read one block of memory rather than two copies.
    EXPECT_EQ (tx->getData(), rx->getData());
    EXPECT_EQ (tx->getDataSize(), rx->getDataSize());
    EXPECT_GT (tx->getTotalLength(), 0);
}

TEST (FirmwareImages, OtherProductsAndVendorsGetNothing)
{
    EXPECT_EQ (openFirmwareImage (vendor, 0x1D), nullptr);
    EXPECT_EQ (openFirmwareImage (vendor, 0x20), nullptr);
    // Neighbouring product ids, another vendor and loader indexes outside 0 and 1 all give null.
    EXPECT_EQ (openFirmwareImage ((std::uint16_t) (vendor + 1), 0x1E), nullptr);
    EXPECT_EQ (openLoaderImage (-1), nullptr);
    EXPECT_EQ (openLoaderImage (2), nullptr);
}

TEST (FirmwareImages, TheArchiveHoldsTheImagesInOrderStored)
{
    // The ZipFile takes the released stream and deletes it when destroyed.
    juce::ZipFile zip (openFirmwareImage (vendor, 0x1F).release(), true);
    ASSERT_EQ (zip.getNumEntries(), (int) std::size (entryNames));

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        EXPECT_EQ (entry->filename, entryNames[i]);
        EXPECT_FALSE (entry->isSymbolicLink);
        auto stream = openEntry (zip, entryNames[i]);
        ASSERT_NE (stream, nullptr);
        // Each stream's length must match the entry's uncompressed size.
        EXPECT_EQ (stream->getTotalLength(), entry->uncompressedSize);
    }
}

TEST (FirmwareImages, LoadersAreSeventySixAndNineThousandEightHundredSeventyTwoBytes)
{
    EXPECT_EQ (openLoaderImage (0)->getTotalLength(), 76);
    EXPECT_EQ (openLoaderImage (1)->getTotalLength(), 9872);
}

TEST (FirmwareImages, PlaceholderImagesAreShapedLikeTheRealOnes)
{
    expectPlaceholderShape();
    juce::ZipFile zip (openFirmwareImage (vendor, 0x1E).release(), true);

    for (const auto* name :
         {"OlvinFp-no-nrf_v0020.spihex", "OlvinPp-no-nrf_v0020.spihex", "nRF52Fp_v0020.hex", "nRF52Pp_v0020.hex"})
    {
        SCOPED_TRACE (name);
        // Names containing -no-nrf are the main images, which must hold a record crossing 64 KiB;
        // the other images must not.
        const bool main = juce::String (name).contains ("-no-nrf");
        const auto text = openEntry (zip, name)->readEntireStreamAsString();

        // Only data, end-of-file and extended linear address records; in a main image one data
        // record runs over a 64 KiB boundary.
        bool recordAcross64K = false;
        for (const auto& line : juce::StringArray::fromLines (text.trim()))
        {
            // In Intel HEX, characters 1–2 give the byte count, 3–6 the load offset and 7–8 the
            // record type.
            const auto type = line.substring (7, 9);
            EXPECT_TRUE (juce::StringArray ({"00", "01", "04"}).contains (type)) << line;
            const auto length = line.substring (1, 3).getHexValue32();
            const auto offset = line.substring (3, 7).getHexValue32();
            // For example, a 0x10-byte data record at offset 0xFFF8 ends at 0x10008, past the
            // boundary.
            recordAcross64K |= type == "00" && offset + length > 0x10000;
        }
        EXPECT_EQ (recordAcross64K, main);

        const auto blocks = loadHexBlocks (openEntry (zip, name));
        ASSERT_GE (blocks.size(), 3u);
        bool longRun = false, oddRunInsideAPage = false;

        for (const auto& block : blocks)
        {
            const auto size = block.endAddress - block.startAddress;
            // Each block's data must cover exactly its address range.
            EXPECT_EQ (block.data.size(), size);
            longRun |= size > 14000;
            // An odd-sized block whose end is not a multiple of 256 ends inside a page.
            oddRunInsideAPage |= size % 2 == 1 && block.endAddress % 256 != 0;
        }

        EXPECT_TRUE (longRun);
        EXPECT_TRUE (oddRunInsideAPage);
    }

    // The rx image's length must not be a multiple of 1536, while the tx image's must be.
    EXPECT_NE (openEntry (zip, "vel2_rx_1.68_ota.bin")->getTotalLength() % 1536, 0);
    EXPECT_EQ (openEntry (zip, "vel2_tx_1.68_ota.bin")->getTotalLength() % 1536, 0);
}

TEST (FirmwareImages, PlaceholderRunsStartOnPagesWithGapsBetween)
{
    expectPlaceholderShape();
    juce::ZipFile zip (openFirmwareImage (vendor, 0x1F).release(), true);

    for (const auto* name : entryNames)
    {
        // Only the hex-text entries go through loadHexBlocks.
        if (juce::String (name).endsWith (".bin"))
            continue;

        const auto blocks = loadHexBlocks (openEntry (zip, name));
        ASSERT_FALSE (blocks.empty()) << name;

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            // Every block starts on a 256-byte page, and no block starts before the page after the
            // previous block's last page; for example, lastPage 3 gives (3 + 1) << 8 = 0x400.
            EXPECT_EQ (blocks[i].startAddress % 256, 0u) << name;
            if (i > 0)
            {
                EXPECT_GE (blocks[i].startAddress, (blocks[i - 1].lastPage + 1) << 8) << name;
            }
        }
    }
}
