#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    A test format (".synth") whose files only describe a signal: rate, length, channel count, the
    half period of a square wave, and the sample from which reads fail. Its reader makes the
    samples, so an hour of audio costs nothing on disk; a gate can hold reads in the middle of a
    file read until the test lets them go. The format must outlive its readers.
*/
class SyntheticAudioFormat : public juce::AudioFormat
{
public:
    struct Description
    {
        double sampleRate = 48000.0;
        juce::int64 length = 48000;
        int numChannels = 1;
        /** Samples per half period of a square wave of +-0.5; 0 gives a constant 0.5. */
        juce::int64 halfPeriod = 0;
        /** A read that reaches this sample fails; -1: never. */
        juce::int64 failFrom = -1;
    };

    SyntheticAudioFormat();

    /** Writes a description file. */
    static bool write (const juce::File& file, const Description& description);

    /** The signal's sample at this index (silence past the end). */
    static float getSample (const Description& description, juce::int64 index);

    /** Reads from now on wait inside the reader until openGate. */
    void closeGate() { gateOpen.reset(); }
    void openGate() { gateOpen.signal(); }

    /** Waits until a read is held at the closed gate. */
    bool waitForHeldRead (int timeoutMilliseconds) { return readHeld.wait (timeoutMilliseconds); }

    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {32}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    juce::AudioFormatReader* createReaderFor (juce::InputStream* stream, bool deleteStreamIfOpeningFails) override;
    juce::AudioFormatWriter*
    createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

private:
    class Reader;

    void passGate();

    juce::WaitableEvent gateOpen{true};
    juce::WaitableEvent readHeld;
};
