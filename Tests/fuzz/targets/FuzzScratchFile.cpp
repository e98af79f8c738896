#include "fuzz/targets/FuzzScratchFile.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

FuzzScratchFile::FuzzScratchFile (const char* targetName, const char* extension)
    : file (juce::File::getSpecialLocation (juce::File::tempDirectory)
                .getChildFile (juce::String (targetName) + "-" + juce::String (getpid()) + extension))
{
}

FuzzScratchFile::~FuzzScratchFile()
{
    file.deleteFile();
}

bool FuzzScratchFile::write (const std::uint8_t* data, std::size_t size)
{
    // Plain stdio: JUCE's file streams sync to disk on every flush, which would cost more than a run.
    std::unique_ptr<FILE, int (*) (FILE*)> out (std::fopen (getPath().toRawUTF8(), "wb"), std::fclose);
    return out != nullptr && std::fwrite (data, 1, size, out.get()) == size && std::fflush (out.get()) == 0;
}
