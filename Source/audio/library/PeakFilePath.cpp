/*
 * When the path has no separator, lastIndexOfChar returns -1, so nameStart is 0 and the whole
 * string is treated as the name.
 */
#include "audio/library/PeakFilePath.h"

juce::String getPeakFilePath (const juce::String& recordingPath)
{
    const auto nameStart = recordingPath.lastIndexOfChar (juce::File::getSeparatorChar()) + 1;
    const auto name = recordingPath.substring (nameStart).replace ("REC", "PEA").replace (".UGG", ".EGG");
    return recordingPath.substring (0, nameStart) + name;
}
