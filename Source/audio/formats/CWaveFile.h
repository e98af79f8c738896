#pragma once

#include "audio/formats/CRiffFile.h"

/**
    A WAV file opened for reading just far enough to know its form size, data size and "fmt "
    chunk. It is what decides whether, and at which rate, markers can be added to a file.
*/
class CWaveFile : public CRiffFile
{
public:
    /** Opens the file and reads its header, sizes and format; failures leave the values at 0. */
    explicit CWaveFile (const juce::String& path);

    /** The result of the last step of reading the file. */
    int getResult() const { return result; }

    std::uint64_t getRiffSize() const { return riffSize; }
    bool hasRiffSize() const { return riffSize != 0; }
    bool hasFormat() const { return formatBytes.getSize() != 0; }
    std::uint16_t getFormatTag() const { return formatTag; }

    /** The rate written in the "fmt " chunk, 0 without one. */
    std::uint32_t getSampleRate() const;

private:
    int readSizes();
    int readFormat();

    std::uint64_t riffSize = 0;
    std::uint16_t formatTag = 0;
    juce::MemoryBlock formatBytes;
    int result = ok;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CWaveFile)
};
