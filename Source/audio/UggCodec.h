#pragma once

#include <atomic>
#include <cstdint>

/**
    The transmitter's own sample codec: 4-bit codes, 204 to a 105-byte frame, decoded by a
    backward-adaptive scheme (a log-domain step size and a 13-stage adaptive lattice predictor)
    in saturating 32-bit fixed point. Every product, rounding, shift and saturation is part of
    the format, so the arithmetic below is exact; it is written without signed overflow or left
    shifts of negative values, while right shifts of negative values are arithmetic on purpose.
*/
namespace zelk
{
constexpr std::int32_t uggMin = INT32_MIN;
constexpr std::int32_t uggMax = INT32_MAX;

/** Bytes in one frame and codes (samples) it carries. */
constexpr int uggFrameBytes = 105;
constexpr int uggFrameSamples = 204;
constexpr int uggStages = 13;

/** The most samples a packet of this many bytes can decode to; room for uggDecodeBlock's output. */
constexpr int uggMaxDecodedSamples (int packetBytes)
{
    const int rest = packetBytes % uggFrameBytes;
    return packetBytes / uggFrameBytes * uggFrameSamples + (rest >= 4 ? 2 + 2 * (rest - 4) : 0);
}

/** The decoder's adaptation, carried from packet to packet. Stage arrays are indexed 1..13. */
struct UggDecoderState
{
    std::uint8_t initialised = 0;
    std::uint32_t sampleRate = 0;
    std::uint8_t codebookLength = 0;

    std::int32_t step = 0;      // S
    std::int32_t stepShift = 0; // h
    std::int32_t prediction = 0;
    std::int32_t stagePrediction[uggStages + 1] = {};
    std::int32_t delayedError[uggStages + 1] = {}; // E: the stage inputs of the previous sample
    std::int32_t reflection[uggStages + 1] = {};   // k
    std::int32_t energy[uggStages + 1] = {};       // N
    std::int32_t energyShift[uggStages + 1] = {};  // w
    std::int32_t forwardError[uggStages + 1] = {};
    std::int32_t backwardError[uggStages + 1] = {};
    std::int32_t dither = 0;
    std::int32_t frameCounter = 0; // 0..13
};

/** Makes the state ready to decode a stream of this rate (which must not be 0). */
void uggPrepareDecoder (UggDecoderState& state, std::uint32_t sampleRate);

/** The dither's noise register, one for the whole process and advanced once per decoded sample.
    Tests set it to make decoding reproducible. */
std::atomic<std::uint32_t>& uggNoiseRegister();
constexpr std::uint32_t uggNoiseSeed = 1;

/** Bits of a code word besides the code (bits 0-3): what uggDecodeBlock hands to uggDecodeSample. */
constexpr std::uint32_t uggFrameStartMark = 0x100;
constexpr std::uint32_t uggMakeCodeWord (int code, std::uint8_t stepByte)
{
    return (std::uint32_t) (code & 15) | (std::uint32_t) stepByte << 16;
}
constexpr std::uint32_t uggMakeFrameStartWord (int code, std::uint8_t coefficientByte, std::uint8_t stepByte)
{
    return uggMakeCodeWord (code, stepByte) | (std::uint32_t) coefficientByte << 24 | uggFrameStartMark;
}

/** Decodes one packet into output (room for uggMaxDecodedSamples (length) samples). Returns the
    samples written, -1 for an unprepared state, 0 for a wrong codebook or an empty packet. */
int uggDecodeBlock (std::int32_t* output, const std::uint8_t* packet, int length, UggDecoderState& state);

/** One decoding step: a code word and the frame's flags byte (non-zero only on a frame's first code). */
std::int32_t uggDecodeSample (std::uint32_t codeWord, UggDecoderState& state, std::uint8_t frameFlags);

// The saturating primitives, inline because the per-sample path calls them hundreds of times.
inline std::int32_t uggAdd (std::int32_t a, std::int32_t b)
{
    const auto sum = (std::int64_t) a + b;
    return (std::int32_t) (sum > uggMax ? uggMax : sum < uggMin ? uggMin : sum);
}

inline std::int32_t uggNeg (std::int32_t a)
{
    return a == uggMin ? uggMax : -a;
}

/** |a|, with |MIN| = MAX. */
inline std::int32_t uggAbs (std::int32_t a)
{
    return a < 0 ? uggNeg (a) : a;
}

/** a * b in Q31, rounded half up; MIN * MIN = MAX. */
inline std::int32_t uggMul (std::int32_t a, std::int32_t b)
{
    if (a == uggMin && b == uggMin)
        return uggMax;

    const auto p = (std::int64_t) a * b;
    return (std::int32_t) (std::uint32_t) ((p >> 31) + ((p >> 30) & 1));
}

/** x * 2^s saturated for s >= 0, an arithmetic shift right for s < 0; |s| beyond 31 counts as 32. */
inline std::int32_t uggShift (std::int32_t x, std::int32_t s)
{
    if (s >= 0)
    {
        const auto v = (std::int64_t) x * ((std::int64_t) 1 << (s > 31 ? 32 : s));
        return (std::int32_t) (v > uggMax ? uggMax : v < uggMin ? uggMin : v);
    }

    return (std::int32_t) ((std::int64_t) x >> (s < -31 ? 32 : -s));
}

/** Doublings until |x| reaches 2^30 (31 for 0 and -1, 0 for MIN). */
inline std::int32_t uggNorm (std::int32_t x)
{
    if (x == 0 || x == -1)
        return 31;

    if (x == uggMin)
        return 0;

    // One less than the magnitude's leading zeros: the same count as the doubling loop.
    const auto magnitude = (std::uint32_t) (x < 0 ? -x : x);
    return __builtin_clz (magnitude) - 1;
}

std::int32_t uggLog2 (std::int32_t x);
std::int32_t uggPow2 (std::int32_t x);
std::int32_t uggDivide (std::int32_t a, std::int32_t b);
} // namespace zelk
