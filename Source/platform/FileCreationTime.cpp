/*
 * Gives birth times through statx with STATX_BTIME, turning the seconds and nanoseconds it returns
 * into milliseconds since 1970.
 */
#include "platform/FileCreationTime.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
class StatxCreationTime : public FileCreationTime
{
public:
    juce::int64 getCreationTimeMs (const juce::File& file) override
    {
        const auto path = file.getFullPathName();

        if (path.isEmpty())
            return 0;

        struct statx info
        {
        };

        // statx can succeed without a birth time; only a set STATX_BTIME bit in stx_mask makes
        // stx_btime meaningful.
        if (::statx (AT_FDCWD, path.toRawUTF8(), 0, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0)
            return 0;

        // For example, tv_sec 2 and tv_nsec 345678901 give 2000 + 345 = 2345 ms.
        return (juce::int64) info.stx_btime.tv_sec * 1000 + (juce::int64) info.stx_btime.tv_nsec / 1000000;
    }
};
} // namespace

FileCreationTime& FileCreationTime::system()
{
    static StatxCreationTime creationTime;
    return creationTime;
}
