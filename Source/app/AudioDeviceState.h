#pragma once

#include "device/Property.h"

#include <cstdint>

/** What the running output device reports when it starts; the player follows these. */
struct AudioDeviceState
{
    Property<double> sampleRate{0.0};
    Property<std::uint64_t> bufferSize{0};
};
