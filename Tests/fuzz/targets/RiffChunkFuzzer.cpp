// Feeds arbitrary bytes to the RIFF/WAV chunk classes as a ".wav" file: the header, sizes and
// format are read as the marker writer reads them, every chunk is walked (and the chunks inside
// "LIST"), and markers are appended as after an export and the result read again. No chunk the
// classes enter may reach beyond the file. (JUCE's own WAV reader is not ours to fuzz: the program
// reads markers from peaks files, and only ever plays recordings.)
// Seeds are in corpus/RiffChunkFuzzer; scripts/fuzz.sh runs it.
#include "audio/formats/CWaveFile.h"
#include "audio/formats/MarkerChunks.h"
#include "fuzz/targets/FuzzScratchFile.h"
#include "fuzz/targets/FuzzTarget.h"

namespace
{
// Levels of "LIST" chunks walked into; each costs at least 12 bytes of the file anyway.
constexpr int deepestLevel = 8;

bool walkLevel (CRiffFile& riff, juce::int64 fileLength, int level)
{
    while (riff.readChunkHeader())
    {
        const auto& chunk = *riff.getInnermostChunk();

        if (chunk.start + 8 + (juce::int64) chunk.size > fileLength)
            return false;

        std::uint8_t type[4];

        if (chunk.fourCC == CRiffFile::fourCC ("LIST") && level < deepestLevel &&
            riff.readInChunk (sizeof (type), type) == CFile::ok && !walkLevel (riff, fileLength, level + 1))
            return false;

        if (riff.ascend() != CFile::ok)
            break;
    }

    return true;
}

bool chunksStayInside (const juce::String& path)
{
    const CWaveFile wave (path);
    CRiffFile riff;

    if (riff.open (path, "rb") != CFile::ok || riff.readRiffHeader() != CFile::ok)
        return true;

    return walkLevel (riff, juce::File (path).getSize(), 0);
}

bool run (const std::uint8_t* data, std::size_t size)
{
    static FuzzScratchFile file ("RiffChunkFuzzer", ".wav");
    if (!file.write (data, size))
        return true;

    if (!chunksStayInside (file.getPath()))
        return false;

    writeMarkerChunks (file.getPath(), {48000.0, {0, 1000, 48000}});
    return chunksStayInside (file.getPath());
}

const FuzzTarget::Registration registration ({"RiffChunkFuzzer", run, {}});
} // namespace
