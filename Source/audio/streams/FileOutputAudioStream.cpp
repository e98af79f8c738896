#include "audio/streams/FileOutputAudioStream.h"

#include "audio/formats/ExactPcmWriter.h"

namespace
{
constexpr size_t fileBufferSize = 32768;
constexpr std::uint64_t minimumCapacity = 8192;
constexpr std::uint64_t maximumCapacity = 1u << 24; // a bound for absurd block sizes

// The text from the last '.', empty when that '.' belongs to a folder name.
juce::String getExtension (const juce::String& path)
{
    const auto dot = path.lastIndexOfChar ('.');
    return dot > path.lastIndexOfChar (juce::File::getSeparatorChar()) ? path.substring (dot) : juce::String();
}
} // namespace

/**
    The file stream under the writer: it buffers 32768 bytes itself over an unbuffered file
    stream, so that every write, seek and flush that does not reach the file in full (a full disk,
    a removed drive) is noted. The threaded writer does not report them, and the last bytes only
    reach the file when the writer is deleted.
*/
class FileOutputAudioStream::WatchedStream : public juce::OutputStream
{
public:
    WatchedStream (std::unique_ptr<juce::FileOutputStream> unbufferedFile, std::atomic<bool>& failedFlag)
        : file (std::move (unbufferedFile)), failed (failedFlag)
    {
        buffer.ensureSize (fileBufferSize);
    }

    ~WatchedStream() override { flush(); }

    void flush() override
    {
        flushBuffer();
        file->flush();
        check (true);
    }

    bool setPosition (juce::int64 position) override
    {
        flushBuffer();
        return check (file->setPosition (position));
    }

    juce::int64 getPosition() override { return file->getPosition() + (juce::int64) buffered; }

    bool write (const void* data, size_t numBytes) override
    {
        if (buffered + numBytes > fileBufferSize && !flushBuffer())
            return false;

        if (numBytes >= fileBufferSize)
            return check (file->write (data, numBytes));

        buffer.copyFrom (data, buffered, numBytes);
        buffered += numBytes;
        return true;
    }

private:
    bool flushBuffer()
    {
        if (buffered == 0)
            return true;

        const auto ok = file->write (buffer.getData(), buffered);
        buffered = 0;
        return check (ok);
    }

    bool check (bool ok)
    {
        if (!ok || file->getStatus().failed())
            failed = true;

        return ok;
    }

    std::unique_ptr<juce::FileOutputStream> file;
    std::atomic<bool>& failed;
    juce::MemoryBlock buffer;
    size_t buffered = 0;
};

FileOutputAudioStream::FileOutputAudioStream (juce::TimeSliceThread& backgroundThread,
                                              juce::AudioFormatManager& formats)
    : thread (backgroundThread), formatManager (formats)
{
    fileId = file.changed.connect ([this] (juce::String path) { openFile (path); });
}

FileOutputAudioStream::~FileOutputAudioStream()
{
    file.changed.disconnect (fileId);
    reset();
}

bool FileOutputAudioStream::isOpen() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return writer != nullptr;
}

void FileOutputAudioStream::write (const juce::AudioBuffer<float>& block)
{
    const auto numSamples = block.getNumSamples();
    const std::lock_guard<std::mutex> guard (lock);

    jassert (writer != nullptr); // producers write only after getFreeSpace reported room

    if (writer == nullptr || numSamples <= 0 || block.getNumChannels() < writerChannels)
        return;

    if (writer->write (block.getArrayOfReadPointers(), numSamples))
        freeSpace -= numSamples;
}

void FileOutputAudioStream::reset()
{
    const bool wasClosing = closing.exchange (true);
    closeWriter();
    capacity = 0;
    freeSpace = 0;
    file.set ({}); // its listener does nothing while closing
    closing = wasClosing;
}

void FileOutputAudioStream::closeWriter()
{
    // The writer is deleted outside the lock and after its receiver is detached: deleting it
    // writes every queued sample and waits for the background thread, which must never find
    // this stream's lock taken.
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> old;

    {
        const std::lock_guard<std::mutex> guard (lock);
        old = std::move (writer);
        writerChannels = 0;
    }

    if (old != nullptr)
        old->setDataReceiver (nullptr);
}

void FileOutputAudioStream::openFile (const juce::String& path)
{
    if (closing)
        return;

    closeWriter();
    capacity = 0;
    freeSpace = 0;

    if (path.isEmpty())
        return;

    writeFailed = false;
    auto newWriter = createWriter (path);

    if (newWriter == nullptr)
        return;

    const auto channels = (int) newWriter->getNumChannels();
    const auto queueSize = (int) juce::jlimit (minimumCapacity, maximumCapacity, 4 * blockSize.get());
    auto threaded =
        std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (newWriter.release(), thread, queueSize + 1);
    threaded->setFlushInterval ((int) sampleRate.get()); // the file is flushed once per second of audio
    threaded->setDataReceiver (this);

    {
        const std::lock_guard<std::mutex> guard (lock);
        writer = std::move (threaded);
        writerChannels = channels;
    }

    capacity = queueSize;
    freeSpace = queueSize;
}

std::unique_ptr<juce::AudioFormatWriter> FileOutputAudioStream::createWriter (const juce::String& path)
{
    const auto rate = (int) sampleRate.get();

    // A file without channels or rate would be a file without audio.
    if (!juce::File::isAbsolutePath (path) || numChannels.get() == 0 || rate < 1)
        return {};

    auto* format = formatManager.findFormatForFileExtension (getExtension (path));

    if (format == nullptr)
        return {};

    const juce::File target (path);
    const bool existed = target.exists();
    auto fileStream = std::make_unique<juce::FileOutputStream> (target, 0);

    if (fileStream->failedToOpen())
        return {};

    auto stream = std::make_unique<WatchedStream> (std::move (fileStream), writeFailed);
    std::unique_ptr<juce::AudioFormatWriter> newWriter (format->createWriterFor (stream.get(),
                                                                                 (double) rate,
                                                                                 (unsigned int) numChannels.get(),
                                                                                 bitDepth.get(),
                                                                                 metadata.get(),
                                                                                 qualityIndex.get()));

    if (newWriter == nullptr)
    {
        if (!existed)
        {
            stream.reset();
            target.deleteFile(); // a file the refused writer would have written
        }

        return {};
    }

    stream.release(); // the writer owns it now

    // Integer PCM keeps every sample that came from a file of its depth.
    if (!format->isCompressed() && !newWriter->isFloatingPoint())
        return std::make_unique<ExactPcmWriter> (std::move (newWriter));

    return newWriter;
}

void FileOutputAudioStream::addBlock (juce::int64, const juce::AudioBuffer<float>&, int, int numSamples)
{
    // No lock here: the writer calls this under its own lock, which closeWriter takes too.
    if (!closing)
        freeSpace += numSamples;
}
