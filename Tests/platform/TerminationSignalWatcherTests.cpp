#include "platform/TerminationSignalWatcher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

// A signal may arrive between a failing call and the look at its errno. The handler's own write
// fails once the pipe is full (nothing drains it while the test runs): what the interrupted code
// then reads must still be its own errno.
TEST (TerminationSignalWatcher, LeavesErrnoAsTheInterruptedCodeHadIt)
{
    TerminationSignalWatcher watcher ([] {});
    constexpr int moreThanAPipeHolds = 80000; // a pipe holds 64 KiB

    for (int i = 0; i < moreThanAPipeHolds; ++i)
        std::raise (SIGTERM);

    errno = ERANGE;
    std::raise (SIGTERM);
    EXPECT_EQ (errno, ERANGE);
}
