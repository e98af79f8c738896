/*
 * Asks statvfs about the given path itself and multiplies block counts by the fragment size; an
 * empty path or a failed call gives 0.
 */
#include "platform/DriveSpace.h"

#include <sys/statvfs.h>

namespace
{
bool query (const juce::File& path, struct statvfs& info)
{
    return path.getFullPathName().isNotEmpty() && ::statvfs (path.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

juce::int64 DriveSpace::getFreeBytes (const juce::File& path)
{
    struct statvfs info
    {
    };
    // f_bavail counts the blocks open to unprivileged users, so reserved blocks are left out.
    return query (path, info) ? (juce::int64) info.f_bavail * (juce::int64) info.f_frsize : 0;
}

juce::int64 DriveSpace::getTotalBytes (const juce::File& path)
{
    struct statvfs info
    {
    };
    return query (path, info) ? (juce::int64) info.f_blocks * (juce::int64) info.f_frsize : 0;
}
