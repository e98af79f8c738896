#pragma once

#include <algorithm>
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
constexpr int uggMaxEnergyShift = 17;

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
    std::int32_t energyShift[uggStages + 1] = {};  // w, always 0..uggMaxEnergyShift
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
// Saturation is rare in sound, so each one takes the plain result and only falls back to the
// limit on the branch that hardly ever runs.

/** The limit on the side of v's sign: where a value of that sign saturates to. */
inline std::int32_t uggLimitOf (std::int64_t v)
{
    return v < 0 ? uggMin : uggMax;
}

inline std::int32_t uggAdd (std::int32_t a, std::int32_t b)
{
    std::int32_t sum;

    // Only values of the same sign overflow, so a's sign says which way.
    if (__builtin_expect (__builtin_add_overflow (a, b, &sum), 0))
        return uggLimitOf (a);

    return sum;
}

inline std::int32_t uggNeg (std::int32_t a)
{
    return a == uggMin ? uggMax : -a;
}

/** a + (-b), with -MIN = MAX. */
inline std::int32_t uggSub (std::int32_t a, std::int32_t b)
{
    if (__builtin_expect (b == uggMin, 0))
        return uggAdd (a, uggMax);

    std::int32_t difference;

    // Only values of opposite signs overflow, so a's sign says which way.
    if (__builtin_expect (__builtin_sub_overflow (a, b, &difference), 0))
        return uggLimitOf (a);

    return difference;
}

/** |a|, with |MIN| = MAX; without a branch, as signs come in no order the processor can guess. */
inline std::int32_t uggAbs (std::int32_t a)
{
    return std::max (a, uggNeg (a));
}

/** a * b in Q31 before it is taken as 32 bits, for a and b within 32 bits (signed or not):
    adding half before the shift is (p >> 31) + bit 30 of p, rounding half up. */
inline std::int64_t uggRoundedProduct (std::int64_t a, std::int64_t b)
{
    return (a * b + ((std::int64_t) 1 << 30)) >> 31;
}

/** a * b in Q31, rounded half up; MIN * MIN = MAX. */
inline std::int32_t uggMul (std::int32_t a, std::int32_t b)
{
    const auto rounded = uggRoundedProduct (a, b);

    // Only MIN * MIN = 2^62 lands beyond MAX.
    if (__builtin_expect (rounded > uggMax, 0))
        return uggMax;

    return (std::int32_t) rounded;
}

/** x * 2^s saturated, for 0 <= s <= 32. */
inline std::int32_t uggShiftLeft (std::int32_t x, int s)
{
    const auto v = (std::int64_t) ((std::uint64_t) (std::int64_t) x << s);

    if (__builtin_expect (v != (std::int32_t) v, 0))
        return uggLimitOf (x);

    return (std::int32_t) v;
}

/** x * 2^s saturated for s >= 0, an arithmetic shift right for s < 0; |s| beyond 31 counts as 32. */
inline std::int32_t uggShift (std::int32_t x, std::int32_t s)
{
    if (s >= 0)
        return uggShiftLeft (x, s > 31 ? 32 : s);

    return (std::int32_t) ((std::int64_t) x >> (s < -31 ? 32 : -s));
}

/** Doublings until |x| reaches 2^30 (31 for 0 and -1, 0 for MIN). */
inline std::int32_t uggNorm (std::int32_t x)
{
    // One less than the magnitude's leading zeros: the same count as the doubling loop.
    if (__builtin_expect (x > 0, 1))
        return __builtin_clz ((std::uint32_t) x) - 1;

    if (x == 0 || x == -1)
        return 31;

    if (x == uggMin)
        return 0;

    return __builtin_clz ((std::uint32_t) -x) - 1;
}

/** A division a / b with |a| < b, begun: both doubled until b reaches 2^30, and b's
    reciprocal. uggFinishDivision gives the quotient; the two halves let a caller start many
    divisions before it finishes any, so that their long chains of products overlap. */
struct UggDivision
{
    std::int64_t numerator;
    std::int64_t reciprocal;
};

/** Begins a / b, for |a| < b. */
inline UggDivision uggStartDivision (std::int32_t a, std::int32_t b)
{
    // |a| < b, so a cannot overflow as it doubles, nor be MIN.
    const auto doublings = __builtin_clz ((std::uint32_t) b) - 1;
    const std::int64_t numerator = (std::int32_t) ((std::uint32_t) a << doublings);
    const std::int64_t denominator = (std::int32_t) ((std::uint32_t) b << doublings);

    // Two refinements of a first guess at 1 / b. Over every denominator in [2^30, MAX], x0 lies
    // in [2^30, MAX], x0 - x0^2 b in [2^29, 2^30] (so doubling it saturates only at 2^31),
    // x1 in [2^30, MAX] and x2 in [2^29, 2^30]: no product is MIN * MIN and no difference wraps,
    // so they are worked out in 64 bits without the 32-bit steps between them.
    const auto x0 = 0xBFFFFFFF - denominator;
    const auto x1 =
        std::min<std::int64_t> (2 * (x0 - uggRoundedProduct (uggRoundedProduct (x0, x0), denominator)), uggMax);
    const auto x2 = x1 - uggRoundedProduct (uggRoundedProduct (x1, x1), denominator);
    return {numerator, x2};
}

/** The quotient of a division begun, in Q31. */
inline std::int32_t uggFinishDivision (const UggDivision& division)
{
    // Doubling twice with saturation each time is one saturating shift by 2.
    return uggShiftLeft ((std::int32_t) uggRoundedProduct (division.reciprocal, division.numerator), 2);
}

/** a / b in Q31: MAX or MIN by a's sign when |a| >= b (so for every b < 0), 0 for b = 0. */
inline std::int32_t uggDivide (std::int32_t a, std::int32_t b)
{
    if (b == 0)
        return 0;

    if (uggAbs (a) >= b)
        return a >= 0 ? uggMax : uggMin;

    return uggFinishDivision (uggStartDivision (a, b));
}

std::int32_t uggLog2 (std::int32_t x);
std::int32_t uggPow2 (std::int32_t x);
} // namespace zelk
