/*
 * Lists and opens hidraw nodes by reading sysfs under the given roots. enumerate walks
 * class/hidraw in ascending node number, resolves each node's device folder, reads HID_ID and
 * HID_UNIQ from its uevent and keeps only units the filter wants. For those it adds the usage page
 * from the report descriptor, plus the USB release number and interface-zero name from the parent
 * folders. open accepts only the paths enumerate produces, parses that node's descriptor again and
 * gives the opened descriptor with its layout to LinuxHidConnection.
 */
#include "platform/LinuxHidBackend.h"

#include "platform/LinuxHidConnection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr const char* nodePrefix = "hidraw";
// The read loop stops once this much has been collected, so the last 4096-byte chunk can take the
// content slightly past it.
constexpr std::size_t maxAttributeBytes = 65536;

/** The whole of a small sysfs attribute; empty when it cannot be read. */
std::string readAttribute (const std::string& path)
{
    const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return {};

    std::string content;
    char chunk[4096];

    while (content.size() < maxAttributeBytes)
    {
        const auto got = ::read (fd, chunk, sizeof (chunk));

        // Retries on EINTR; end of file or any other error stops the loop, keeping what was read
        // so far.
        if (got > 0)
            content.append (chunk, (size_t) got);
        else if (got == 0 || errno != EINTR)
            break;
    }

    ::close (fd);
    return content;
}

/** A hexadecimal attribute such as "0168\n"; empty when absent or not a number. */
std::optional<unsigned long> readHexAttribute (const std::string& path)
{
    const auto text = readAttribute (path);
    char* end = nullptr;
    // errno is cleared so that an out-of-range value (ERANGE) can be told apart; the text must
    // hold digits and end there or at a single newline. For example, "0168\n" gives 0x168 = 360
    // and "" gives nothing.
    errno = 0;
    const auto value = std::strtoul (text.c_str(), &end, 16);

    if (end == text.c_str() || errno != 0 || (*end != '\0' && *end != '\n'))
        return {};

    return value;
}

std::string canonicalPath (const std::string& path)
{
    char resolved[PATH_MAX];
    // Resolving symlinks gives the folder's real place in the device tree, whose parents
    // readUsbParents walks; an empty result means the link could not be resolved.
    return ::realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : std::string();
}

std::string parentOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    // "/a/b" gives "/a"; "/a" and a name without any slash both give "/".
    return slash == std::string::npos || slash == 0 ? std::string ("/") : path.substr (0, slash);
}

/** Whether a name is "hidrawN" with a plain decimal N. */
bool isNodeName (const std::string& name)
{
    const auto prefixLength = std::char_traits<char>::length (nodePrefix);

    // At most six digits, so atoi in listNodeNumbers stays within int; a bare "hidraw" is
    // rejected.
    return name.size() > prefixLength && name.size() <= prefixLength + 6 &&
           name.compare (0, prefixLength, nodePrefix) == 0 &&
           std::all_of (name.begin() + (long) prefixLength, name.end(), [] (char c) { return c >= '0' && c <= '9'; });
}

/** The numbers N of the entries named "hidrawN" in a folder, ascending. */
std::vector<int> listNodeNumbers (const std::string& folder)
{
    std::vector<int> numbers;
    DIR* dir = ::opendir (folder.c_str());

    if (dir == nullptr)
        return numbers;

    while (auto* entry = ::readdir (dir))
        if (isNodeName (entry->d_name))
            numbers.push_back (std::atoi (entry->d_name + std::char_traits<char>::length (nodePrefix)));

    ::closedir (dir);
    // readdir gives no order, so sorting keeps enumerate's order stable.
    std::sort (numbers.begin(), numbers.end());
    return numbers;
}

/** A "KEY=value" line of a uevent file; empty when absent. */
std::optional<std::string> ueventValue (const std::string& uevent, const std::string& key)
{
    const auto wanted = key + "=";
    std::size_t start = 0;

    while (start < uevent.size())
    {
        auto end = uevent.find ('\n', start);

        if (end == std::string::npos)
            end = uevent.size();

        // A key matches only at the start of a line, so "HID_ID" never matches inside another key;
        // the value stops before the newline, or at the end for a last line that has none.
        if (uevent.compare (start, wanted.size(), wanted) == 0)
            return uevent.substr (start + wanted.size(), end - start - wanted.size());

        start = end + 1;
    }

    return {};
}

/** HID_ID is "bus:vendor:product" in hexadecimal, e.g. "0003:00001209:0000001E". */
bool parseHidId (const std::string& text, juce::uint16& vendorId, juce::uint16& productId)
{
    const auto first = text.find (':');
    const auto second = first == std::string::npos ? std::string::npos : text.find (':', first + 1);

    // The vendor must end exactly at the second colon. The product must be non-empty and run to
    // the end of the text, which works because ueventValue strips the newline. Either part above
    // 0xFFFF is rejected.
    if (second == std::string::npos)
        return false;

    char* end = nullptr;
    const auto vendor = std::strtoul (text.c_str() + first + 1, &end, 16);

    if (end != text.c_str() + second || vendor > 0xFFFF)
        return false;

    const auto product = std::strtoul (text.c_str() + second + 1, &end, 16);

    if (*end != '\0' || end == text.c_str() + second + 1 || product > 0xFFFF)
        return false;

    vendorId = (juce::uint16) vendor;
    productId = (juce::uint16) product;
    return true;
}

juce::String decodeSerial (const std::string& text)
{
    // The serial is the device's own text: take it only when it is valid UTF-8.
    return juce::CharPointer_UTF8::isValidString (text.c_str(), (int) text.size())
               ? juce::String::fromUTF8 (text.c_str())
               : juce::String();
}

std::optional<HidReportDescriptor::Summary> readLayout (const std::string& hidFolder)
{
    // An empty folder comes from a failed canonicalPath; an unreadable or empty descriptor also
    // gives nothing, as does one that parse rejects.
    if (hidFolder.empty())
        return {};

    const auto descriptor = readAttribute (hidFolder + "/report_descriptor");

    if (descriptor.empty())
        return {};

    return HidReportDescriptor::parse ((const juce::uint8*) descriptor.data(), descriptor.size());
}

/** The name of the USB device's child whose bInterfaceNumber is 0, e.g. "1-2:1.0". */
std::string findInterfaceZero (const std::string& usbDeviceFolder)
{
    DIR* dir = ::opendir (usbDeviceFolder.c_str());

    if (dir == nullptr)
        return {};

    std::string found;

    while (auto* entry = ::readdir (dir))
    {
        const std::string name (entry->d_name);

        // An unreadable bInterfaceNumber gives an empty optional, which never equals 0; the first
        // match found is taken.
        if (name.find (':') != std::string::npos &&
            readHexAttribute (usbDeviceFolder + "/" + name + "/bInterfaceNumber") == 0ul)
        {
            found = name;
            break;
        }
    }

    ::closedir (dir);
    return found;
}

/** The USB facts above a HID device, when it sits on a USB interface. */
void readUsbParents (const std::string& hidFolder, HidBackend::InterfaceInfo& info)
{
    const auto usbInterface = parentOf (hidFolder);

    // The parent counts as a USB interface only when it has a readable bInterfaceNumber; otherwise
    // releaseNumber and interfaceZeroId keep their defaults.
    if (!readHexAttribute (usbInterface + "/bInterfaceNumber").has_value())
        return;

    const auto usbDevice = parentOf (usbInterface);

    // A release above 0xFFFF cannot fit a uint16 and is dropped.
    if (auto release = readHexAttribute (usbDevice + "/bcdDevice"); release.has_value() && *release <= 0xFFFF)
        info.releaseNumber = (juce::uint16) *release;

    info.interfaceZeroId = juce::String (findInterfaceZero (usbDevice));
}
} // namespace

LinuxHidBackend::LinuxHidBackend (const juce::File& sysfsRoot, const juce::File& devRoot)
    : classFolder (sysfsRoot.getChildFile ("class/hidraw").getFullPathName().toStdString()),
      devFolder (devRoot.getFullPathName().toStdString())
{
}

std::vector<HidBackend::InterfaceInfo> LinuxHidBackend::enumerate (const ProductFilter& wanted)
{
    std::vector<InterfaceInfo> found;

    for (auto number : listNodeNumbers (classFolder))
    {
        const auto node = nodePrefix + std::to_string (number);
        // A node whose device link cannot be resolved is skipped.
        const auto hidFolder = canonicalPath (classFolder + "/" + node + "/device");

        if (hidFolder.empty())
            continue;

        const auto uevent = readAttribute (hidFolder + "/uevent");
        const auto hidId = ueventValue (uevent, "HID_ID");
        InterfaceInfo info;

        // The filter runs before the serial, the descriptor and the USB parents are read, so
        // unwanted units cost only their uevent read.
        if (!hidId.has_value() || !parseHidId (*hidId, info.vendorId, info.productId) ||
            !wanted (info.vendorId, info.productId))
            continue;

        // Exactly the form that open accepts: the dev root, a slash and the node name.
        info.path = juce::String (devFolder + "/" + node);
        info.serialNumber = decodeSerial (ueventValue (uevent, "HID_UNIQ").value_or (std::string()));

        // An unreadable or malformed descriptor leaves usagePage at 0xFFFF.
        if (auto layout = readLayout (hidFolder))
            info.usagePage = layout->usagePage;

        readUsbParents (hidFolder, info);
        found.push_back (std::move (info));
    }

    return found;
}

std::unique_ptr<HidConnection> LinuxHidBackend::open (const juce::String& path)
{
    // Only nodes this backend lists: "<dev root>/hidrawN".
    const auto text = path.toStdString();
    const auto folder = parentOf (text);
    // std::min stops substr from starting past the end. For example, "<dev root>/hidraw3" splits
    // into the dev root and "hidraw3", while "x" gives folder "/" and an empty node.
    const auto node = text.substr (std::min (text.size(), folder.size() + 1));

    // The folder must equal devFolder as text, so a path into any other folder is refused.
    if (folder != devFolder || !isNodeName (node))
        return nullptr;

    // The descriptor is parsed before the node is opened, because the connection needs the report
    // lengths; a node without a usable descriptor is never opened.
    const auto layout = readLayout (canonicalPath (classFolder + "/" + node + "/device"));

    if (!layout.has_value())
        return nullptr;

    const int fd = ::open (text.c_str(), O_RDWR | O_CLOEXEC);

    if (fd < 0)
        return nullptr;

    // Destroying the returned HidConnection closes the node.
    return std::make_unique<LinuxHidConnection> (fd, *layout);
}
