// Feeds arbitrary bytes to the HID report-descriptor parser, as the transport reads a unit's
// descriptor from sysfs. A summary it gives must name report lengths the transport can use:
// none, or at most the largest report the kernel accepts plus the report-id byte.
// Seeds are in corpus/HidReportDescriptorFuzzer; scripts/fuzz.sh runs it.
#include "fuzz/targets/FuzzTarget.h"
#include "platform/HidReportDescriptor.h"

namespace
{
bool isUsableLength (int length)
{
    return length >= 0 && length <= HidReportDescriptor::maxReportBytes + 1;
}

bool run (const std::uint8_t* data, std::size_t size)
{
    const auto summary = HidReportDescriptor::parse (data, size);
    return !summary || (isUsableLength (summary->inputReportLength) && isUsableLength (summary->outputReportLength));
}

const FuzzTarget::Registration registration ({"HidReportDescriptorFuzzer", run, {}});
} // namespace
