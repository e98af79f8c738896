/*
 * Walks a HID report descriptor item by item, keeping the global state with its push stack, the
 * first usage since the last main item, the collection depth and the summed bits of each input,
 * output and feature report per report id. Short items are split from their prefix byte and handed
 * to Parser; long items are skipped. An item running past the end, a broken kernel limit, a pop on
 * an empty stack, a close without an open, a reserved item type or a collection left open makes
 * parse return nothing.
 */
#include "platform/HidReportDescriptor.h"

#include <array>
#include <vector>

namespace
{
// Limits the kernel's own parser enforces: a descriptor beyond them never gets a hidraw node.
constexpr juce::uint32 maxReportSizeBits = 256;
constexpr juce::uint32 maxReportCount = 12288;
constexpr std::size_t maxGlobalStackDepth = 16;

// Bits 2 and 3 of an item's prefix byte.
enum ItemType
{
    mainItem = 0,
    globalItem = 1,
    localItem = 2,
    reservedItem = 3
};

enum ReportKind
{
    inputReport,
    outputReport,
    featureReport,
    numReportKinds
};

// Only these globals are kept, and a Push saves them as a whole so that a Pop restores all four at
// once.
struct GlobalState
{
    juce::uint16 usagePage = 0;
    juce::uint32 reportSize = 0;
    juce::uint32 reportCount = 0;
    juce::uint8 reportId = 0;
};

struct Parser
{
    GlobalState global;
    std::vector<GlobalState> stack;
    std::optional<juce::uint16> topLevelUsagePage;
    std::optional<juce::uint32> firstUsage;
    int firstUsageBytes = 0;
    int collectionDepth = 0;
    bool numbered = false;
    // Declared bits per report kind and per report id (0 to 255); unnumbered reports all add up
    // under id 0.
    std::array<std::array<std::uint64_t, 256>, numReportKinds> bits{};

    // Each Input, Output or Feature item adds size times count, e.g. 8 × 64 = 512 bits; a report
    // past 16384 × 8 = 131072 bits is malformed. 64-bit totals cannot overflow, since one item
    // adds at most 256 × 12288 bits.
    bool addReportBits (ReportKind kind)
    {
        auto& total = bits[(size_t) kind][global.reportId];
        total += (std::uint64_t) global.reportSize * global.reportCount;
        return total <= (std::uint64_t) HidReportDescriptor::maxReportBytes * 8;
    }

    // For example, a four-byte usage 0x000C0001 names page 0x000C.
    juce::uint16 usagePageOfFirstUsage() const
    {
        // A four-byte usage names its page in the high half; a shorter one takes the current page.
        if (firstUsage.has_value() && firstUsageBytes == 4)
            return (juce::uint16) (*firstUsage >> 16);

        return global.usagePage;
    }

    bool handleMain (int tag)
    {
        switch (tag)
        {
            // Main tags of the HID standard: 0x8 Input, 0x9 Output, 0xB Feature, 0xA Collection,
            // 0xC End Collection.
            case 0x8:
                return addReportBits (inputReport);
            case 0x9:
                return addReportBits (outputReport);
            case 0xB:
                return addReportBits (featureReport);
            case 0xA:
                // Only the first collection opened at depth 0 sets the page; later top-level
                // collections are ignored.
                if (collectionDepth == 0 && !topLevelUsagePage.has_value())
                    topLevelUsagePage = usagePageOfFirstUsage();
                ++collectionDepth;
                return true;
            case 0xC:
                // Fails when no collection is open.
                return collectionDepth-- > 0;
            default:
                return true;
        }
    }

    bool handleGlobal (int tag, juce::uint32 value)
    {
        switch (tag)
        {
            case 0x0:
                global.usagePage = (juce::uint16) value;
                return true;
            case 0x7:
                global.reportSize = value;
                return value <= maxReportSizeBits;
            case 0x8:
                // Any Report ID item marks reports as numbered; id 0 and ids above 255 are
                // malformed.
                global.reportId = (juce::uint8) value;
                numbered = true;
                return value >= 1 && value <= 255;
            case 0x9:
                global.reportCount = value;
                return value <= maxReportCount;
            case 0xA:
                if (stack.size() >= maxGlobalStackDepth)
                    return false;
                stack.push_back (global);
                return true;
            case 0xB:
                if (stack.empty())
                    return false;
                global = stack.back();
                stack.pop_back();
                return true;
            default:
                return true;
        }
    }

    void handleLocal (int tag, juce::uint32 value, int bytes)
    {
        // Keeps only the first Usage (local tag 0) since the last main item, with its byte size
        // for usagePageOfFirstUsage.
        if (tag == 0x0 && !firstUsage.has_value())
        {
            firstUsage = value;
            firstUsageBytes = bytes;
        }
    }

    int longestReport (ReportKind kind) const
    {
        std::uint64_t longestBits = 0;

        for (auto reportBits : bits[(size_t) kind])
            longestBits = std::max (longestBits, reportBits);

        // Rounds up to whole bytes and adds the report-id byte: 64 bits give 8 + 1 = 9, 12 bits
        // give 2 + 1 = 3.
        return longestBits == 0 ? 0 : (int) ((longestBits + 7) / 8) + 1;
    }
};
} // namespace

std::optional<HidReportDescriptor::Summary> HidReportDescriptor::parse (const juce::uint8* data, std::size_t size)
{
    Parser parser;
    std::size_t pos = 0;

    while (pos < size)
    {
        const auto prefix = data[pos];

        if (prefix == 0xFE) // a long item: prefix, data size, tag, data; nothing we need
        {
            // The size and tag bytes at pos + 1 and pos + 2 must both exist before the item's
            // length is read.
            if (pos + 2 >= size)
                return {};

            pos += 3 + (std::size_t) data[pos + 1];

            if (pos > size)
                return {};

            continue;
        }

        // Size code 3 means four bytes. For example, prefix 0x75 gives one data byte, type 1
        // (global) and tag 7, a Report Size.
        const int bytes = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;

        if (pos + 1 + (std::size_t) bytes > size)
            return {};

        juce::uint32 value = 0;

        // Data bytes are little-endian.
        for (int i = 0; i < bytes; ++i)
            value |= (juce::uint32) data[pos + 1 + (std::size_t) i] << (8 * i);

        pos += 1 + (std::size_t) bytes;

        switch (type)
        {
            case mainItem:
                if (!parser.handleMain (tag))
                    return {};
                parser.firstUsage.reset(); // local items end with each main item
                break;
            case globalItem:
                if (!parser.handleGlobal (tag, value))
                    return {};
                break;
            case localItem:
                parser.handleLocal (tag, value, bytes);
                break;
            case reservedItem:
            default:
                return {};
        }
    }

    if (parser.collectionDepth != 0)
        return {};

    Summary summary;
    // No collection at all gives 0xFFFF.
    summary.usagePage = parser.topLevelUsagePage.value_or (0xFFFF);
    summary.inputReportLength = parser.longestReport (inputReport);
    summary.outputReportLength = parser.longestReport (outputReport);
    summary.usesNumberedReports = parser.numbered;
    return summary;
}
