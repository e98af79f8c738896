/*
 * Declares the read-only ".UGG" format at 48 kHz and 24 bits. Every stream gets a Reader, which
 * decides validity itself, and no writer is ever made.
 */
#include "audio/formats/UGGEncoderAudioFormat.h"

#include "audio/formats/UGGEncoderAudioFormatReader.h"

namespace zelk
{
UGGEncoderAudioFormat::UGGEncoderAudioFormat() : juce::AudioFormat ("UGG file", ".UGG") {}

juce::Array<int> UGGEncoderAudioFormat::getPossibleSampleRates()
{
    return {48000};
}

juce::Array<int> UGGEncoderAudioFormat::getPossibleBitDepths()
{
    return {24};
}

bool UGGEncoderAudioFormat::canDoStereo()
{
    return true;
}

bool UGGEncoderAudioFormat::canDoMono()
{
    return true;
}

bool UGGEncoderAudioFormat::isCompressed()
{
    return true;
}

juce::AudioFormatReader* UGGEncoderAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool)
{
    // The reader keeps the stream whatever the flag says, so the caller never deletes it here.
    return new Reader (sourceStream);
}

juce::AudioFormatWriter* UGGEncoderAudioFormat::createWriterFor (
    juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int)
{
    return nullptr;
}
} // namespace zelk
