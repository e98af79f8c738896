#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

/** One file to export: a recording, or a range of it, into a folder under a name. */
struct ExportRequest
{
    /** The recording. */
    juce::String sourcePath;
    /** Folder and name of the export; an extension on the name is replaced by the chosen one. */
    juce::String destinationPath;
    /** The range in milliseconds: absent start = the beginning, absent end = the end. */
    std::optional<std::int64_t> startMs;
    std::optional<std::int64_t> endMs;
};
