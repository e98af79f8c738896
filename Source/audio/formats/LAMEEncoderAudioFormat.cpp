/*
 * Writes constant-bit-rate MP3 through LAME and reads nothing. createWriterFor turns the quality
 * index into a bit rate, checks the request and has makeEncoder configure an encoder, which the
 * Writer then owns. The Writer puts LAME's ID3v2 bytes at the stream's start and records where the
 * audio begins. It encodes each write in pieces into one reused buffer. When destroyed, it
 * flushes, asks for the ID3v1 tag and seeks back to overwrite the placeholder with the final tag
 * frame, with all tag and flush bytes going through writeFromEncoder.
 */
#include "audio/formats/LAMEEncoderAudioFormat.h"

#include <lame/lame.h>

#include <iterator>

namespace zelk
{
namespace
{
const char* const mp3FormatName = "MP3 file";

// Returns an empty encoder when LAME cannot allocate one or refuses the settings; the deleter
// closes a refused encoder as it goes out of scope.
LAMEEncoderAudioFormat::Writer::Encoder makeEncoder (int sampleRate, int numChannels, int kbps)
{
    LAMEEncoderAudioFormat::Writer::Encoder encoder (lame_init());

    if (encoder == nullptr)
        return {};

    auto* flags = encoder.get();
    lame_set_in_samplerate (flags, sampleRate);
    lame_set_out_samplerate (flags, sampleRate); // kept only when it is a valid MPEG rate
    lame_set_quality (flags, 2);
    lame_set_VBR (flags, vbr_off);
    lame_set_brate (flags, kbps);
    lame_set_num_channels (flags, numChannels);
    lame_set_mode (flags, numChannels == 1 ? MONO : STEREO);

    // An ID3v2 tag first, with no fields; LAME adds no tags of its own.
    lame_set_write_id3tag_automatic (flags, 0);
    id3tag_add_v2 (flags);

    // Every setting must be made before this call, which checks them together; a negative result
    // means LAME rejects the combination.
    if (lame_init_params (flags) < 0)
        return {};

    return encoder;
}
} // namespace

LAMEEncoderAudioFormat::LAMEEncoderAudioFormat() : juce::AudioFormat (mp3FormatName, ".mp3") {}

LAMEEncoderAudioFormat::~LAMEEncoderAudioFormat() = default;

juce::Array<int> LAMEEncoderAudioFormat::getPossibleSampleRates()
{
    return {32000, 44100, 48000};
}

juce::Array<int> LAMEEncoderAudioFormat::getPossibleBitDepths()
{
    return {16, 24};
}

juce::AudioFormatReader* LAMEEncoderAudioFormat::createReaderFor (juce::InputStream* source,
                                                                  bool deleteStreamIfOpeningFails)
{
    // The framework's rule: a reader that refuses deletes the stream when asked to.
    if (deleteStreamIfOpeningFails)
    {
        // Dropping the pointer at the end of this block deletes the stream.
        std::unique_ptr<juce::InputStream> refused (source);
    }

    return nullptr;
}

int LAMEEncoderAudioFormat::getBitRateForQualityIndex (int qualityOptionIndex)
{
    // Indexes past 3 are clamped to 320 by the table itself: index 5 gives 320, and index 8 or -1
    // fails the check below and gives 0.
    static constexpr int bitRates[] = {128, 192, 256, 320, 320, 320, 320, 320};

    if (qualityOptionIndex < 0 || qualityOptionIndex >= (int) std::size (bitRates))
        return 0;

    return bitRates[qualityOptionIndex];
}

juce::AudioFormatWriter* LAMEEncoderAudioFormat::createWriterFor (juce::OutputStream* output,
                                                                  double sampleRate,
                                                                  unsigned int numberOfChannels,
                                                                  int bitsPerSample,
                                                                  const juce::StringPairArray&,
                                                                  int qualityOptionIndex)
{
    const auto kbps = getBitRateForQualityIndex (qualityOptionIndex);
    const auto rate = (int) sampleRate;

    // The rate is truncated to whole hertz first, so 0.5 Hz becomes 0 and is refused here.
    if (output == nullptr || (numberOfChannels != 1 && numberOfChannels != 2) || kbps == 0 || rate < 1)
        return nullptr;

    auto encoder = makeEncoder (rate, (int) numberOfChannels, kbps);

    if (encoder == nullptr)
        return nullptr;

    return std::make_unique<Writer> (
               output, sampleRate, numberOfChannels, (unsigned int) juce::jmax (0, bitsPerSample), std::move (encoder))
        .release();
}

//==============================================================================
void LAMEEncoderAudioFormat::Writer::EncoderDeleter::operator() (lame_global_struct* encoder) const
{
    lame_close (encoder);
}

LAMEEncoderAudioFormat::Writer::Writer (
    juce::OutputStream* out, double rate, unsigned int channels, unsigned int bits, Encoder configuredEncoder)
    : juce::AudioFormatWriter (out, mp3FormatName, rate, channels, bits), encoder (std::move (configuredEncoder)),
      outputBuffer (outputBufferSize)
{
    // The tag goes out before startPosition is taken, so startPosition marks the first audio byte,
    // where LAME's tag frame will sit.
    writeFromEncoder ([this] (unsigned char* buffer, size_t size)
                      { return lame_get_id3v2_tag (encoder.get(), buffer, size); });
    startPosition = output->getPosition();
}

LAMEEncoderAudioFormat::Writer::~Writer()
{
    // The flush comes first: the tag frame rewritten below needs the final frame count, which is
    // known only once the last frames are out.
    writeFromEncoder (
        [this] (unsigned char* buffer, size_t size)
        {
            const auto count = lame_encode_flush (encoder.get(), buffer, (int) size);
            return count > 0 ? (size_t) count : 0;
        });

    writeFromEncoder ([this] (unsigned char* buffer, size_t size)
                      { return lame_get_id3v1_tag (encoder.get(), buffer, size); });

    // LAME left a placeholder frame where the audio begins; the final tag frame replaces it.
    const auto end = output->getPosition();

    writeFromEncoder (
        [this] (unsigned char* buffer, size_t size)
        {
            const auto count = lame_get_lametag_frame (encoder.get(), buffer, size);
            // The seek happens only once the frame is ready; if it fails, the count becomes 0 and
            // nothing is written, so the frame never lands at the end.
            return count > 0 && output->setPosition (startPosition) ? count : 0;
        });

    // Returns the stream to the end of the file after the overwrite near its start.
    output->setPosition (end);
}

template <typename GetBytes>
bool LAMEEncoderAudioFormat::Writer::writeFromEncoder (GetBytes getBytes)
{
    // LAME answers with the size it needs when the buffer is too small, and writes nothing then.
    auto count = getBytes (outputBuffer.data(), outputBuffer.size());

    // Zero means there is nothing to write, which counts as success.
    if (count == 0)
        return true;

    if (count <= outputBuffer.size())
        return output->write (outputBuffer.data(), count);

    std::vector<unsigned char> larger (count);
    count = getBytes (larger.data(), larger.size());
    // The second answer must fit the buffer sized from the first; otherwise nothing is written and
    // the result is false.
    return count <= larger.size() && output->write (larger.data(), count);
}

bool LAMEEncoderAudioFormat::Writer::write (const int** samplesToWrite, int numSamples)
{
    if (numSamples <= 0)
        return true;

    if (samplesToWrite == nullptr || samplesToWrite[0] == nullptr)
        return false;

    const int* left = samplesToWrite[0];
    // With one channel, or a null second channel, the left samples are passed as both inputs.
    const int* right = numChannels > 1 && samplesToWrite[1] != nullptr ? samplesToWrite[1] : left;

    for (int done = 0; done < numSamples;)
    {
        // Example: 2500 frames go to LAME as 1024, 1024 and 452.
        const auto frames = juce::jmin (framesPerCall, numSamples - done);
        const auto count = lame_encode_buffer_int (
            encoder.get(), left + done, right + done, frames, outputBuffer.data(), (int) outputBuffer.size());

        // A negative count is a LAME error; a count beyond the buffer could not have been written
        // into it.
        if (count < 0 || (size_t) count > outputBuffer.size())
            return false;

        if (count > 0 && !output->write (outputBuffer.data(), (size_t) count))
            return false;

        done += frames;
    }

    return true;
}
} // namespace zelk
