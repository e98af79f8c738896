/*
 * Implements a test audio format whose files hold only five numbers. write stores a Description as
 * text, and createReaderFor parses it back into a Reader. The Reader computes samples from the
 * Description with getSample, filling runs of equal values at a time. Every read first passes the
 * format's gate, so a test can close it, hold a reader thread mid-read, learn that it is held,
 * then let it go.
 */
#include "support/SyntheticAudioFormat.h"

#include <limits>

class SyntheticAudioFormat::Reader : public juce::AudioFormatReader
{
public:
    Reader (juce::InputStream* stream, const Description& d, SyntheticAudioFormat& format)
        : juce::AudioFormatReader (stream, "Synthetic"), description (d), owner (format)
    {
        sampleRate = d.sampleRate;
        lengthInSamples = d.length;
        numChannels = (unsigned int) d.numChannels;
        // Samples go out as 32-bit floats inside the int buffers JUCE passes, hence the cast in
        // readSamples.
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* destChannels,
                      int numDestChannels,
                      int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile,
                      int numSamples) override
    {
        owner.passGate();

        // A read fails as a whole when any sample in it reaches failFrom: with failFrom 1000, 100
        // samples from 950 fail, while 100 from 900 succeed.
        if (description.failFrom >= 0 && startSampleInFile + numSamples > description.failFrom)
            return false;

        // One run of equal samples at a time: an hour of signal is made in a blink.
        for (int i = 0; i < numSamples;)
        {
            const auto index = startSampleInFile + i;
            // The run is the rest of the request or of the current run, whichever is shorter:
            // halfPeriod 100, index 150, 200 samples wanted gives a run of 50.
            const auto run = (int) juce::jmin ((juce::int64) (numSamples - i), getRunEnd (index) - index);

            for (int channel = 0; channel < numDestChannels; ++channel)
                if (auto* out = reinterpret_cast<float*> (destChannels[channel]))
                    juce::FloatVectorOperations::fill (
                        out + startOffsetInDestBuffer + i, getSample (description, index), run);

            i += run;
        }

        return true;
    }

private:
    /** The first index after this one whose sample may differ from it. */
    juce::int64 getRunEnd (juce::int64 index) const
    {
        // Before the start, the run of silence ends at 0, so index -10 gives a run of 10 zeros;
        // past the end, silence never ends.
        if (index < 0)
            return 0;

        if (index >= description.length)
            return std::numeric_limits<juce::int64>::max();

        if (description.halfPeriod <= 0)
            return description.length;

        // The run ends at the next multiple of halfPeriod, capped at length: halfPeriod 100,
        // length 250, index 230 gives 250.
        return juce::jmin (description.length, (index / description.halfPeriod + 1) * description.halfPeriod);
    }

    const Description description;
    SyntheticAudioFormat& owner;
};

SyntheticAudioFormat::SyntheticAudioFormat() : juce::AudioFormat ("Synthetic", ".synth")
{
    // The event is manual-reset, so once signalled every read passes until closeGate resets it.
    gateOpen.signal();
}

bool SyntheticAudioFormat::write (const juce::File& file, const Description& d)
{
    // Space-separated in Description order; createReaderFor reads them back by position.
    return file.replaceWithText (juce::String (d.sampleRate) + " " + juce::String (d.length) + " " +
                                 juce::String (d.numChannels) + " " + juce::String (d.halfPeriod) + " " +
                                 juce::String (d.failFrom));
}

float SyntheticAudioFormat::getSample (const Description& d, juce::int64 index)
{
    if (index < 0 || index >= d.length)
        return 0.0f;

    if (d.halfPeriod <= 0)
        return 0.5f;

    return (index / d.halfPeriod) % 2 == 0 ? 0.5f : -0.5f;
}

juce::AudioFormatReader* SyntheticAudioFormat::createReaderFor (juce::InputStream* stream,
                                                                bool deleteStreamIfOpeningFails)
{
    const auto fields = juce::StringArray::fromTokens (stream->readEntireStreamAsString(), " ", {});

    // Anything but exactly five fields is refused, and the stream is deleted only when the caller
    // asked; on success the Reader owns the stream.
    if (fields.size() != 5)
    {
        if (deleteStreamIfOpeningFails)
            delete stream;

        return nullptr;
    }

    Description d;
    d.sampleRate = fields[0].getDoubleValue();
    d.length = fields[1].getLargeIntValue();
    d.numChannels = fields[2].getIntValue();
    d.halfPeriod = fields[3].getLargeIntValue();
    d.failFrom = fields[4].getLargeIntValue();
    return new Reader (stream, d, *this);
}

void SyntheticAudioFormat::passGate()
{
    // An open gate passes at once. A closed one first signals readHeld so waitForHeldRead returns,
    // then blocks with no time-out until openGate.
    if (!gateOpen.wait (0))
    {
        readHeld.signal();
        gateOpen.wait (-1);
    }
}
