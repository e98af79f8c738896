#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/**
    The file that a target puts each input in, for parsers that only read files (or pick their
    format by extension). One per target and process, named after both, in the temporary folder
    (TMPDIR when set); removed when the object goes, which for a target's static one is at the
    end of the run.
*/
class FuzzScratchFile
{
public:
    /** A file with this extension (".UGG") for the named target. */
    FuzzScratchFile (const char* targetName, const char* extension);
    ~FuzzScratchFile();

    /** Replaces the file's contents with the input; false when the file could not be written. */
    bool write (const std::uint8_t* data, std::size_t size);

    const juce::File& getFile() const { return file; }
    juce::String getPath() const { return file.getFullPathName(); }

private:
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (FuzzScratchFile)
};
