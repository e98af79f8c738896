/*
 * Implements the closed-loop encoder. encodeFrame builds each sample's word from the frame's flag,
 * coefficient and step bytes. encodeSample tries all 16 four-bit codes on copies of the decoder
 * state and the shared noise register, and keeps the one decoded nearest the target. The winning
 * state and noise value are committed, so the encoder's state follows a real decoder sample by
 * sample, and frames must be encoded in stream order.
 */
#include "support/UggTestEncoder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>

UggTestEncoder::UggTestEncoder (std::uint32_t sampleRate)
{
    zelk::uggPrepareDecoder (state, sampleRate);
}

int UggTestEncoder::encodeSample (std::uint32_t wordWithoutCode,
                                  std::uint8_t flags,
                                  std::int32_t target,
                                  std::int32_t& decoded)
{
    auto& noise = zelk::uggNoiseRegister();
    const auto noiseBefore = noise.load();

    int bestCode = 0;
    std::int64_t bestError = INT64_MAX;
    zelk::UggDecoderState bestState;
    std::uint32_t bestNoise = 0;

    for (int code = 0; code < 16; ++code)
    {
        auto trial = state;
        // Each trial starts from the same noise value, because decoding advances the shared
        // register and would otherwise shift the later trials.
        noise.store (noiseBefore);
        const auto y = zelk::uggDecodeSample (wordWithoutCode | (std::uint32_t) code, trial, flags);
        const auto error = std::abs ((std::int64_t) y - target);

        // Strict less-than keeps the lowest code on ties, and since bestError starts at INT64_MAX
        // the first trial always wins, so decoded is always set.
        if (error < bestError)
        {
            bestError = error;
            bestCode = code;
            bestState = trial;
            bestNoise = noise.load();
            decoded = y;
        }
    }

    state = bestState;
    noise.store (bestNoise);
    return bestCode;
}

void UggTestEncoder::encodeFrame (const std::int32_t* samples,
                                  int numSamples,
                                  bool restartCounter,
                                  std::vector<std::uint8_t>& packet,
                                  std::vector<std::int32_t>& decoded)
{
    jassert (numSamples >= 1 && numSamples <= zelk::uggFrameSamples);

    // Bit 0 restarts the counter and bit 1 marks an odd count: 5 samples without a restart give
    // flags 2.
    const std::uint8_t flags = (restartCounter ? 1 : 0) | ((numSamples & 1) != 0 ? 2 : 0);
    const int counter = restartCounter ? 0 : state.frameCounter;
    const auto coefficientByte =
        counter == 0 ? (std::uint8_t) 0x80 : (std::uint8_t) ((std::uint32_t) state.reflection[counter] >> 24);

    // The decoder's own step logarithm in eighths, so that the frame does not resynchronise it.
    const auto logStep = zelk::uggAdd (zelk::uggLog2 (state.step),
                                       zelk::uggNeg ((std::int32_t) ((std::uint32_t) state.stepShift << 24)));
    const auto stepByte = (std::uint8_t) (std::max (logStep >> 21, -127) & 0xFF);

    std::vector<int> codes;
    for (int i = 0; i < numSamples; ++i)
    {
        const bool first = i == 0;
        const auto word =
            first ? zelk::uggMakeFrameStartWord (0, coefficientByte, stepByte) : zelk::uggMakeCodeWord (0, stepByte);
        decoded.push_back (0);
        codes.push_back (encodeSample (word, first ? flags : 0, samples[i], decoded.back()));
    }

    // Pads to an even count so that codes pair into bytes, low nibble first: 5 codes become 6 and
    // pack into three bytes, the last with a zero high nibble.
    codes.resize ((size_t) (numSamples + 1) / 2 * 2, 0);
    packet.insert (packet.end(), {flags, coefficientByte, stepByte});

    for (size_t i = 0; i < codes.size(); i += 2)
        packet.push_back ((std::uint8_t) (codes[i] | codes[i + 1] << 4));
}
