#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    A file opened for reading, or for writing at the end of an existing file, through JUCE's file
    streams. Every operation answers with a small result code instead of throwing, so that the
    chunk classes built on it can stop quietly on a damaged file.
*/
class CFile
{
public:
    /** The result codes of every operation of the chunk-file classes. */
    enum Result
    {
        ok = 0,
        pastChunkEnd = 2, // a read would go past the end of the current chunk
        noStream = 4,     // no stream for the operation, or the path names no existing file
        shortRead = 7,    // a read or seek came up short, or the stream did not open
        wrongMode = 10,   // the operation does not fit the mode the file was opened in
        notRiffForm = 19, // the form id is none of "RIFF", "RF64", "BW64"
        writeFailed = 20
    };

    CFile() = default;
    virtual ~CFile();

    /** Opens an existing file: "w", "wb" and "w+" write at its end, every other mode reads. */
    virtual int open (const juce::String& path, const juce::String& mode);

    /** Flushes and closes the streams; the object can be opened again. */
    virtual void close();

    /** Reads exactly numBytes; anything less is shortRead. */
    int read (size_t numBytes, void* destination);

    /** Writes numBytes at the current position. */
    int write (size_t numBytes, const void* source);

    /** Moves the open stream to an absolute position. */
    int seek (juce::int64 position);

    /** The open stream's position, 0 without one. */
    juce::int64 getPosition() const;

    bool isOpen() const { return opened; }
    bool isWriteMode() const { return isWriteMode (mode); }
    const juce::String& getPath() const { return path; }

    static bool isWriteMode (const juce::String& mode);

protected:
    juce::String path, mode;
    std::unique_ptr<juce::FileInputStream> input;
    std::unique_ptr<juce::FileOutputStream> output;
    bool opened = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CFile)
};
