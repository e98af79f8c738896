#include "audio/streams/FileInputAudioStream.h"

#include <cstring>
#include <optional>

namespace
{
// Larger consumer blocks are not audio blocks; their rings would not fit in memory.
constexpr std::uint64_t largestBlockSize = 1 << 20;

// The most memory one stream's ring and buffers may take. Only a damaged header asks for more
// (a rate far beyond audio, hundreds of channels); such a file is refused rather than allowed to
// exhaust memory. In the exporter's blocks, resampled to 44.1 kHz, a stereo recording at 768 kHz
// needs 11 MB and eight channels at that rate 43 MB.
constexpr std::uint64_t largestBufferBytes = 64 << 20;

// How long an idle stream (no file, at its end) sleeps between looks.
constexpr int idleMilliseconds = 100;

// The interpolator answers for the file position two samples before the newest sample it was
// given, from the five samples it remembers around that position.
constexpr int interpolatorLatency = 2;
constexpr int samplesBeforeStart = 3;
constexpr int primingLength = samplesBeforeStart + interpolatorLatency;
static_assert (juce::LagrangeInterpolator::getBaseLatency() == (float) interpolatorLatency);

/** Gives a freshly reset interpolator the primingLength samples around a start position (the
    start being the fourth), so that its next output is the start itself, fraction file samples
    on; answers how many samples it took. The samples it answers meanwhile go to scratch. */
int prime (juce::LagrangeInterpolator& interpolator, const float* aroundStart, float* scratch, double fraction)
{
    // At speed 1 each output takes one sample; the last step, lengthened by the fraction, leaves
    // the interpolator that far past the start.
    interpolator.process (1.0, aroundStart, scratch, primingLength - 1);
    interpolator.process (1.0 + fraction, aroundStart + primingLength - 1, scratch, 1);
    return primingLength;
}

/** Four consumer blocks, and at least 1024 samples in whole blocks. */
int getRingSize (std::uint64_t blockSize)
{
    const auto block = (int) blockSize;
    return block * 4 >= 1024 ? block * 4 : (1024 + block - 1) / block * block;
}

/** Samples per channel of the ring, a delivery and the read buffer. */
struct BufferSizes
{
    int ring = 0;
    int delivery = 0;
    int read = 0;
};

/** The sizes for this consumer block, ratio and channel count, worked out in 64-bit arithmetic;
    none when the buffers would take more than the budget. */
std::optional<BufferSizes>
getBufferSizes (std::uint64_t consumerBlock, const SampleRateRatio& ratio, unsigned int channels)
{
    constexpr auto largestSamples = largestBufferBytes / sizeof (float);
    BufferSizes sizes;
    sizes.ring = getRingSize (consumerBlock);
    sizes.delivery = sizes.ring / 2;

    // A delivery of D samples consumes at most ceil (D x speed) file samples; the read buffer
    // also keeps what the last delivery left over, or the samples that prime the interpolators
    // after a rewind.
    const auto delivery = (std::uint64_t) sizes.delivery;
    const auto read =
        ratio.isUnity() ? delivery : std::min (ratio.toFile (delivery), largestSamples) + 3 + primingLength;
    const auto resampled = ratio.isUnity() ? 0 : delivery;
    const auto perChannel = (std::uint64_t) sizes.ring + read + resampled;

    if (perChannel > largestSamples || channels > largestSamples / perChannel)
        return std::nullopt;

    sizes.read = (int) read;
    return sizes;
}
} // namespace

FileInputAudioStream::FileInputAudioStream (juce::TimeSliceThread& backgroundThread,
                                            juce::AudioFormatManager& formats,
                                            Pacing pacingToUse)
    : thread (backgroundThread), formatManager (formats), pacing (pacingToUse)
{
    fileId = file.changed.connect ([this] (juce::String path) { openFile (path); });
    sampleRateId = sampleRate.changed.connect ([this] (double) { prepare(); });
    blockSizeId = blockSize.changed.connect ([this] (std::uint64_t) { prepare(); });
}

FileInputAudioStream::~FileInputAudioStream()
{
    thread.removeTimeSliceClient (this);
    file.changed.disconnect (fileId);
    sampleRate.changed.disconnect (sampleRateId);
    blockSize.changed.disconnect (blockSizeId);
}

std::int64_t FileInputAudioStream::getNumReady()
{
    const std::lock_guard<std::mutex> lock (ringLock);
    return ring != nullptr ? ring->getNumReady() : 0;
}

void FileInputAudioStream::read (juce::AudioBuffer<float>& block)
{
    const std::lock_guard<std::mutex> lock (ringLock);

    if (ring != nullptr)
        ring->read (block);
    else
        block.clear();
}

void FileInputAudioStream::reset()
{
    {
        const std::lock_guard<std::mutex> lock (readerLock);
        rewindTo (0);
        blockDelivered = true;
        readBuffer.clear();

        const std::lock_guard<std::mutex> ringGuard (ringLock);

        if (ring != nullptr)
            ring->reset();
    }

    wake();
}

void FileInputAudioStream::setPosition (std::uint64_t deliveredSample, Queued queued)
{
    {
        const std::lock_guard<std::mutex> lock (readerLock);
        rewindTo (deliveredSample);

        if (queued == Queued::Flush)
        {
            blockDelivered = true;
            const std::lock_guard<std::mutex> ringGuard (ringLock);

            if (ring != nullptr)
                ring->reset();
        }
    }

    wake();
}

std::uint64_t FileInputAudioStream::getLengthInSamples() const
{
    const std::lock_guard<std::mutex> lock (readerLock);
    return lengthInSamples;
}

std::uint64_t FileInputAudioStream::getLengthInDeliveredSamples() const
{
    const std::lock_guard<std::mutex> lock (readerLock);
    return deliveredLength;
}

SampleRateRatio FileInputAudioStream::getSampleRateRatio() const
{
    const std::lock_guard<std::mutex> lock (readerLock);
    return ratio;
}

double FileInputAudioStream::getRateRatio() const
{
    return getSampleRateRatio().getFileSamplesPerDeliveredSample();
}

int FileInputAudioStream::getNumChannels() const
{
    const std::lock_guard<std::mutex> lock (readerLock);
    return reader != nullptr ? (int) reader->numChannels : 0;
}

bool FileInputAudioStream::hasReadError() const
{
    const std::lock_guard<std::mutex> lock (readerLock);
    return readError;
}

bool FileInputAudioStream::isExhausted() const
{
    const std::lock_guard<std::mutex> lock (readerLock);
    return readError || !isPrepared() || (blockDelivered && deliveredPosition >= deliveredLength);
}

int FileInputAudioStream::useTimeSlice()
{
    const std::lock_guard<std::mutex> lock (readerLock);

    if (readError)
        return -1;

    if (!isPrepared())
        return idleMilliseconds;

    if (blockDelivered)
    {
        if (deliveredPosition >= deliveredLength)
            return idleMilliseconds;

        if (!readNextDelivery())
        {
            readError = true;
            return -1;
        }

        blockDelivered = false;
    }

    // The consumer only moves the read index meanwhile, so the free space can only grow.
    if (ring->getFreeSpace() >= deliveryLength)
    {
        ring->write (interpolators.empty() ? readBuffer : resampledBuffer);
        blockDelivered = true;
    }

    // At least 1 ms: with very small device blocks a real-time stream would otherwise spin.
    return pacing == Pacing::Offline ? 0 : juce::jlimit (1, 10, blockMilliseconds / 2);
}

void FileInputAudioStream::openFile (const juce::String& path)
{
    {
        const std::lock_guard<std::mutex> lock (readerLock);
        readError = false;
        reader.reset();
        lengthInSamples = 0;
        deliveredLength = 0;
        deliveryLength = 0; // the old buffers do not fit the new file: idle until prepared
        readBufferHeld = 0;
        interpolators.clear();
        blockDelivered = true;

        const auto source = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (path.isEmpty() || !source.existsAsFile())
            return;

        auto input = std::make_unique<juce::FileInputStream> (source);
        auto* format = formatManager.findFormatForFileExtension (source.getFileExtension());

        if (!input->openedOk() || format == nullptr)
            return;

        reader.reset (format->createReaderFor (input.get(), false));

        if (reader == nullptr)
            return;

        input.release(); // the reader owns it now
        lengthInSamples = (std::uint64_t) juce::jmax ((juce::int64) 0, reader->lengthInSamples);
    }

    prepare();
    thread.addTimeSliceClient (this);
}

void FileInputAudioStream::prepare()
{
    std::unique_ptr<CircularAudioBuffer> newRing;

    {
        const std::lock_guard<std::mutex> lock (readerLock);
        const auto consumerBlock = blockSize.get();
        const auto rate = sampleRate.get();

        if (reader == nullptr || consumerBlock == 0 || !(rate > 0.0) || reader->numChannels < 1)
            return;

        jassert (consumerBlock <= largestBlockSize);
        const SampleRateRatio newRatio (reader->sampleRate, rate);

        if (consumerBlock > largestBlockSize || !newRatio.isValid())
            return;

        const auto sizes = getBufferSizes (consumerBlock, newRatio, reader->numChannels);

        if (!sizes)
        {
            // Nothing fits: the stream stays without a file to deliver, as for a file it cannot read.
            deliveryLength = 0;
            deliveredLength = 0;
            return;
        }

        const auto numChannels = (int) reader->numChannels;
        newRing = std::make_unique<CircularAudioBuffer> (sizes->ring, numChannels);
        ratio = newRatio;
        blockMilliseconds = (int) ((double) consumerBlock * 1000.0 / rate);
        deliveryLength = sizes->delivery;
        deliveredLength = ratio.toDelivered (lengthInSamples);
        interpolators.clear();

        if (!ratio.isUnity())
        {
            interpolators.resize ((size_t) numChannels);
            resampledBuffer.setSize (numChannels, deliveryLength);
        }
        else
        {
            resampledBuffer.setSize (0, 0);
        }

        if (readBuffer.getNumChannels() != numChannels || readBuffer.getNumSamples() != sizes->read)
            readBuffer.setSize (numChannels, sizes->read);

        readPointers.assign ((size_t) numChannels, nullptr);

        const std::lock_guard<std::mutex> ringGuard (ringLock);
        ring.swap (newRing);
    }

    reset();
}

void FileInputAudioStream::rewindTo (std::uint64_t deliveredSample)
{
    const auto start = juce::jmin (ratio.toFile (deliveredSample), lengthInSamples);
    readPosition = start;
    deliveredPosition = deliveredSample;
    readBufferHeld = 0;

    if (interpolators.empty())
        return;

    // The next delivery primes the interpolators with the samples around the start, so that
    // delivered sample n is file position n x speed exactly, and the start is no ramp from
    // silence. Before the file's first sample there is silence.
    const auto before = (int) juce::jmin (start, (std::uint64_t) samplesBeforeStart);
    readPosition = start - (std::uint64_t) before;
    readBufferHeld = samplesBeforeStart - before;
    readBuffer.clear (0, readBufferHeld);
    startFraction = ratio.getFileSampleFraction (deliveredSample);
    interpolatorsPrimed = false;

    for (auto& interpolator : interpolators)
        interpolator.reset();
}

bool FileInputAudioStream::readNextDelivery()
{
    if (!fillReadBuffer())
        return false;

    if (interpolators.empty())
        readBufferHeld = 0; // the read buffer is the delivery
    else
        resample();

    deliveredPosition += (std::uint64_t) deliveryLength;
    return true;
}

bool FileInputAudioStream::fillReadBuffer()
{
    const auto capacity = readBuffer.getNumSamples();
    const auto n = (int) juce::jmin (lengthInSamples - readPosition, (std::uint64_t) (capacity - readBufferHeld));

    if (n > 0)
    {
        for (size_t channel = 0; channel < readPointers.size(); ++channel)
            readPointers[channel] = readBuffer.getWritePointer ((int) channel, readBufferHeld);

        if (!reader->read (readPointers.data(), (int) readPointers.size(), (juce::int64) readPosition, n))
            return false;

        readPosition += (std::uint64_t) n;
    }

    // Past the end of the file the stream is silence, so the last delivery is padded with it.
    if (const auto end = readBufferHeld + n; end < capacity)
        readBuffer.clear (end, capacity - end);

    readBufferHeld = capacity;
    return true;
}

void FileInputAudioStream::resample()
{
    // The exact rate ratio, not one rounded to whole blocks: the interpolator carries its
    // fractional position from block to block and says how many samples it consumed, and the
    // rest waits at the front of the read buffer for the next delivery.
    const auto speed = ratio.getFileSamplesPerDeliveredSample();
    const auto capacity = readBuffer.getNumSamples();
    int used = 0;

    for (int channel = 0; channel < readBuffer.getNumChannels(); ++channel)
    {
        auto& interpolator = interpolators[(size_t) channel];
        const auto* input = readBuffer.getReadPointer (channel);
        auto* output = resampledBuffer.getWritePointer (channel);
        const auto primed = interpolatorsPrimed ? 0 : prime (interpolator, input, output, startFraction);
        used = primed + interpolator.process (speed, input + primed, output, deliveryLength, capacity - primed, 0);
    }

    interpolatorsPrimed = true;
    readBufferHeld = capacity - used;

    for (int channel = 0; channel < readBuffer.getNumChannels(); ++channel)
    {
        auto* samples = readBuffer.getWritePointer (channel);
        std::memmove (samples, samples + used, (size_t) readBufferHeld * sizeof (float));
    }
}

void FileInputAudioStream::wake()
{
    // Taking the stream out and adding it again (rather than moving it to the front of the
    // queue) cannot be undone by a slice that is running now and asks for its idle wait.
    if (thread.contains (this))
    {
        thread.removeTimeSliceClient (this);
        thread.addTimeSliceClient (this);
    }
}
