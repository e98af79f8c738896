#include "platform/UserInstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** A real folder (not a link) that belongs to this user and that nobody else may enter. */
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info;

    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}
} // namespace

UserInstanceLock::UserInstanceLock (const juce::String& name, const juce::File& folder)
{
    if (folder == juce::File())
        return;

    // O_NOFOLLOW: the folder is private, but a link in it still must not lead the lock elsewhere.
    const auto path = folder.getChildFile (name).getFullPathName();
    const int file = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);

    if (file < 0)
        return;

    int locked;

    do
        locked = ::flock (file, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);

    if (locked == 0)
    {
        fd = file;
        return;
    }

    heldElsewhere = errno == EWOULDBLOCK;
    ::close (file);
}

UserInstanceLock::~UserInstanceLock()
{
    // Closing lets go of the lock; the file stays, so that a starting instance never races a removal.
    if (fd >= 0)
        ::close (fd);
}

juce::File UserInstanceLock::findRuntimeFolder()
{
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    return findRuntimeFolder (runtime != nullptr ? juce::String::fromUTF8 (runtime) : juce::String(),
                              juce::File ("/tmp"));
}

juce::File UserInstanceLock::findRuntimeFolder (const juce::String& runtimeVariable, const juce::File& sharedTemporary)
{
    if (runtimeVariable.startsWithChar ('/') && isPrivateFolder (juce::File (runtimeVariable)))
        return juce::File (runtimeVariable);

    // mkdir never takes over an existing entry: one made by someone else fails the test below.
    const auto own = sharedTemporary.getChildFile ("zelk-corvane-" + juce::String ((int) ::getuid()));
    ::mkdir (own.getFullPathName().toRawUTF8(), S_IRWXU);

    return isPrivateFolder (own) ? own : juce::File();
}
