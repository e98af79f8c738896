#include "platform/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

bool recreatePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toRawUTF8();
    struct stat info;

    if (::lstat (path, &info) == 0 && !folder.deleteRecursively (false))
        return false;

    // mkdir fails when anything appeared at the path in the meantime, so the folder is always new.
    if (::mkdir (path, S_IRWXU) != 0)
        return false;

    return ::lstat (path, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() &&
           ::chmod (path, S_IRWXU) == 0;
}
