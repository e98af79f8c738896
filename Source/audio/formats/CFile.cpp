/*
 * Wraps one JUCE file stream behind small integer result codes, choosing an input or an output
 * stream from the mode text. Open always closes first, so one object can be reopened, and it opens
 * only files that already exist. In write mode JUCE's output stream starts at the file's end.
 * Read, write, seek and getPosition act on whichever stream open created, and close flushes the
 * output before releasing it.
 */
#include "audio/formats/CFile.h"

CFile::~CFile()
{
    // Qualified so that this class's own close runs; a derived class's close has already run in
    // its own destructor.
    CFile::close();
}

bool CFile::isWriteMode (const juce::String& modeText)
{
    // Only these exact texts write: "a", "r+" or "W" all read.
    return modeText == "w" || modeText == "wb" || modeText == "w+";
}

int CFile::open (const juce::String& newPath, const juce::String& newMode)
{
    // Drops any earlier stream, so a reopen never keeps the previous file's stream.
    close();
    path = newPath;
    mode = newMode;

    if (path.isEmpty())
        return noStream;

    const juce::File file (path);

    // A missing file is never created here, in either mode.
    if (!file.existsAsFile())
        return noStream;

    if (isWriteMode())
    {
        // Unbuffered, so that every write reports what reached the file (a buffered stream
        // drops the tail of a short write without telling).
        output = std::make_unique<juce::FileOutputStream> (file, 0);

        if (!output->openedOk())
        {
            output.reset();
            return shortRead;
        }
    }
    else
    {
        input = std::make_unique<juce::FileInputStream> (file);

        if (!input->openedOk())
        {
            input.reset();
            return shortRead;
        }
    }

    opened = true;
    return ok;
}

void CFile::close()
{
    input.reset();

    if (output != nullptr)
        output->flush();

    output.reset();
    opened = false;
}

int CFile::read (size_t numBytes, void* destination)
{
    if (input == nullptr)
        return noStream;

    if (numBytes == 0)
        return ok;

    // The stream's read takes an int, so a larger request cannot be made in one call.
    if (numBytes > (size_t) std::numeric_limits<int>::max())
        return shortRead;

    const auto got = input->read (destination, (int) numBytes);
    // A negative count from the stream is an error and must be rejected before it is cast to
    // size_t.
    return got >= 0 && (size_t) got == numBytes ? ok : shortRead;
}

int CFile::write (size_t numBytes, const void* source)
{
    if (output == nullptr)
        return noStream;

    return output->write (source, numBytes) ? ok : writeFailed;
}

int CFile::seek (juce::int64 position)
{
    // Open creates only one of the two streams, so at most one of these branches can apply.
    if (input != nullptr && input->setPosition (position))
        return ok;

    if (output != nullptr && output->setPosition (position))
        return ok;

    return shortRead;
}

juce::int64 CFile::getPosition() const
{
    if (input != nullptr)
        return input->getPosition();

    if (output != nullptr)
        return output->getPosition();

    return 0;
}
