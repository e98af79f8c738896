#pragma once

#include <functional>

/**
    Turns SIGTERM, SIGINT and SIGHUP into a call on the message thread, so that a request from the
    system to end the program takes the same road as the close button. One instance at a time.
*/
class TerminationSignalWatcher
{
public:
    explicit TerminationSignalWatcher (std::function<void()> onTerminate);
    ~TerminationSignalWatcher();

    TerminationSignalWatcher (const TerminationSignalWatcher&) = delete;
    TerminationSignalWatcher& operator= (const TerminationSignalWatcher&) = delete;

private:
    void drain();

    std::function<void()> callback;
    int pipeFds[2] = {-1, -1};
};
