#pragma once

#include "audio/library/MarkerList.h"

/**
    Appends a recording's markers to a finished WAV file: a "cue " chunk with one cue point per
    marker (its position converted from the list's rate to the file's) and a "LIST" chunk of type
    "adtl" with one "labl" chunk per marker, labelled 01, 02, ... 99, 100, ... Then the form's size
    is updated. Does nothing unless the path names an existing ".wav" file (extension in lower
    case) with a format, and the list holds markers at a known rate. A write that fails ends the
    appending and leaves the form's size as it was, so readers do not see half a chunk.
*/
void writeMarkerChunks (const juce::String& path, const MarkerList& markers);
