#include "support/fakes/PrivateSessionBus.h"

PrivateSessionBus::PrivateSessionBus()
{
    if (!daemon.start (juce::StringArray{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
                       juce::ChildProcess::wantStdOut))
        return;

    // The daemon prints its address as one line as soon as it listens.
    juce::String line;
    char c = 0;
    while (daemon.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;

    address = line.trim();
}

PrivateSessionBus::~PrivateSessionBus()
{
    daemon.kill();
}
