/*
 * Lowers the process's soft RLIMIT_FSIZE and ignores SIGXFSZ. Both are restored on destruction,
 * but only when the limit was set.
 */
#include "support/fakes/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

FileSizeLimit::FileSizeLimit (std::uint64_t maximumBytes)
{
    rlimit limit{};

    // Gives up when the hard limit is below the requested size, because a soft limit may not
    // exceed the hard one.
    if (getrlimit (RLIMIT_FSIZE, &limit) != 0 || (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < maximumBytes))
        return;

    previousSoftLimit = limit.rlim_cur;
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    limit.rlim_cur = maximumBytes;
    active = setrlimit (RLIMIT_FSIZE, &limit) == 0;

    if (!active)
        std::signal (SIGXFSZ, previousHandler);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!active)
        return;

    rlimit limit{};
    getrlimit (RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previousSoftLimit;
    setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, previousHandler);
}
