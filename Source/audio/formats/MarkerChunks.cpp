#include "audio/formats/MarkerChunks.h"

#include "audio/formats/CWaveFile.h"

#include <cstdio>

namespace
{
constexpr size_t labelTextSize = 8;

// Converts a position to the file's rate; positions beyond a 32-bit cue point are held at its end.
std::uint32_t toCuePosition (std::uint64_t position, double ratio)
{
    return (std::uint32_t) juce::jlimit (
        0.0, (double) std::numeric_limits<std::uint32_t>::max(), (double) position * ratio);
}

// One chunk of the given identifier holding the body.
bool writeChunk (CRiffFile& riff, const char (&identifier)[5], const juce::MemoryOutputStream& body)
{
    return riff.createChunk (CRiffFile::fourCC (identifier)) == CFile::ok &&
           riff.write (body.getDataSize(), body.getData()) == CFile::ok && riff.ascend() == CFile::ok;
}

bool writeCueChunk (CRiffFile& riff, const MarkerList& markers, double ratio)
{
    juce::MemoryOutputStream body;
    body.writeInt ((int) markers.positions.size());

    for (size_t i = 0; i < markers.positions.size(); ++i)
    {
        const auto position = (int) toCuePosition (markers.positions[i], ratio);
        body.writeInt ((int) i);  // identifier
        body.writeInt (position); // position
        body.write ("data", 4);   // the chunk that holds the samples
        body.writeInt (0);        // chunk start
        body.writeInt (0);        // block start
        body.writeInt (position); // sample offset
    }

    return writeChunk (riff, "cue ", body);
}

bool writeLabelChunk (CRiffFile& riff, size_t index)
{
    // The 1-based number with at least two digits (three from 100 on) and four spaces, cut at 8 bytes.
    const auto number = (unsigned long) index + 1;
    char text[32] = {};
    std::snprintf (text, sizeof (text), number < 100 ? "%.2lu    " : "%.3lu    ", number);

    juce::MemoryOutputStream body;
    body.writeInt ((int) index);
    body.write (text, labelTextSize);

    return writeChunk (riff, "labl", body);
}

bool writeLabelList (CRiffFile& riff, size_t count)
{
    if (riff.createChunk (CRiffFile::fourCC ("LIST")) != CFile::ok || riff.write (4, "adtl") != CFile::ok)
        return false;

    for (size_t i = 0; i < count; ++i)
        if (!writeLabelChunk (riff, i))
            return false;

    return riff.ascend() == CFile::ok;
}

std::uint32_t getWaveFileRate (const juce::String& path)
{
    const CWaveFile wave (path);
    return wave.hasRiffSize() && wave.hasFormat() ? wave.getSampleRate() : 0;
}
} // namespace

void writeMarkerChunks (const juce::String& path, const MarkerList& markers)
{
    if (path.isEmpty() || markers.positions.empty() || !(markers.sampleRate > 0.0) ||
        !juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    if (!file.existsAsFile() || file.getFileExtension() != ".wav")
        return;

    const auto fileRate = getWaveFileRate (path);

    if (fileRate == 0)
        return;

    const auto ratio = (double) fileRate / markers.sampleRate;
    CRiffFile riff;

    if (riff.open (path, "wb") != CFile::ok || riff.readRiffHeaderForAppend() != CFile::ok)
        return;

    if (writeCueChunk (riff, markers, ratio) && writeLabelList (riff, markers.positions.size()))
        riff.close();
    else
        riff.abandon();
}
