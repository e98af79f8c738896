#pragma once

#include <juce_core/juce_core.h>

/**
    The path of a recording's peaks-and-markers companion file, which the transmitter writes beside
    every recording: in the file name only, every "REC" becomes "PEA" and then every ".UGG" becomes
    ".EGG" (both case-sensitive), so "/media/x/REC00012.UGG" gives "/media/x/PEA00012.EGG". The
    folders above are kept as they are, so a drive mounted under a folder whose name holds "REC"
    still works.
*/
juce::String getPeakFilePath (const juce::String& recordingPath);
