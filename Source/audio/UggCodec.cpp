/*
 * Decodes packets of 4-bit codes into 32-bit samples using fixed-point arithmetic. uggDecodeBlock
 * splits a packet into frames and hands each code word to uggDecodeSample. uggDecodeSample updates
 * one UggDecoderState: an adaptive step size, a lattice predictor whose reflection coefficients
 * adapt every sample and are corrected by frame headers, and a dither drawn from one process-wide
 * noise register. uggPrepareDecoder must reset a state before its first block.
 */
#include "audio/UggCodec.h"

#include <algorithm>

namespace zelk
{
namespace
{
struct TableEntry
{
    std::uint32_t value;
    std::uint32_t slope;
};

// 2^(i/32) in Q23 and the stored slope to the next entry.
constexpr TableEntry powerTable[32] = {
    {0x00800000, 0x02CD86}, {0x0082CD87, 0x02DD3C}, {0x0085AAC3, 0x02ED4B}, {0x0088980E, 0x02FDB3},
    {0x008B95C2, 0x030E77}, {0x008EA43A, 0x031F99}, {0x0091C3D3, 0x03311C}, {0x0094F4EF, 0x034300},
    {0x009837F1, 0x035549}, {0x009B8D3A, 0x0367F8}, {0x009EF532, 0x037B10}, {0x00A27043, 0x038E93},
    {0x00A5FED7, 0x03A284}, {0x00A9A15A, 0x03B6E4}, {0x00AD583F, 0x03CBB6}, {0x00B123F4, 0x03E0FD},
    {0x00B504F3, 0x03F6BC}, {0x00B8FBAF, 0x040CF4}, {0x00BD08A4, 0x0423A9}, {0x00C12C4C, 0x043ADD},
    {0x00C56729, 0x045293}, {0x00C9B9BD, 0x046ACE}, {0x00CE248C, 0x048391}, {0x00D2A81C, 0x049CDF},
    {0x00D744FC, 0x04B6BA}, {0x00DBFBB6, 0x04D127}, {0x00E0CCDF, 0x04EC27}, {0x00E5B906, 0x0507C0},
    {0x00EAC0C6, 0x0523F2}, {0x00EFE4B9, 0x0540C3}, {0x00F5257D, 0x055E35}, {0x00FA83B3, 0x057C4D},
};

// log2(1 + i/32) in Q24 and the stored slope to the next entry.
constexpr TableEntry logTable[32] = {
    {0x00000000, 0x0B5D69}, {0x000B5D69, 0x0B068D}, {0x001663F6, 0x0AB4BA}, {0x002118B0, 0x0A6783},
    {0x002B8034, 0x0A1E87}, {0x00359EBC, 0x09D971}, {0x003F782D, 0x0997F1}, {0x0049101E, 0x0959C2},
    {0x005269E1, 0x091EA6}, {0x005B8887, 0x08E662}, {0x00646EE9, 0x08B0C5}, {0x006D1FB0, 0x087D9F},
    {0x00759D4F, 0x084CC6}, {0x007DEA15, 0x081E12}, {0x00860828, 0x07F160}, {0x008DF989, 0x07C691},
    {0x0095C01A, 0x079D85}, {0x009D5D9F, 0x077622}, {0x00A4D3C2, 0x07504E}, {0x00AC2410, 0x072BF3},
    {0x00B35004, 0x0708FA}, {0x00BA58FF, 0x06E74F}, {0x00C1404E, 0x06C6E2}, {0x00C80730, 0x06A79F},
    {0x00CEAECF, 0x068977}, {0x00D53847, 0x066C5C}, {0x00DBA4A4, 0x065040}, {0x00E1F4E4, 0x063516},
    {0x00E829FB, 0x061AD1}, {0x00EE44CC, 0x060168}, {0x00F44635, 0x05E8CE}, {0x00FA2F03, 0x05D0FB},
};

// A code's low three bits pick one of these magnitudes; bit 3 negates it.
constexpr std::int32_t quantiserLevels[8] = {
    0x0378F473,
    0x099CE6C0,
    0x10AD905C,
    0x1935B706,
    0x200053E2,
    0x2A042D8C,
    0x379AE924,
    0x563D70A3,
};

constexpr std::int32_t initialStep = 0x09D38A76;
constexpr std::int32_t initialStepShift = 16;
constexpr std::int32_t correlationWeight = 0x770A3D70;

// The leak factor falls by the same amount at each stage: leak (1) is 0x7CCCCCCC and leak (2) is
// 0x7C28F5C2.
constexpr std::int32_t leak (int stage)
{
    return 0x7CCCCCCC - (stage - 1) * 0x00A3D70A;
}

std::int32_t toInt32 (std::uint32_t bits)
{
    return (std::int32_t) bits; // two's complement wrap-around
}

std::int32_t wrappingSub (std::int32_t a, std::int32_t b)
{
    return toInt32 ((std::uint32_t) a - (std::uint32_t) b);
}

// (p >> 31) + bit 30 of p: a Q31 product rounded half up.
std::int64_t roundQ31 (std::int64_t p)
{
    return (p >> 31) + ((p >> 30) & 1);
}

// x * 2^s for a small non-negative s, without shifting a negative value left.
std::int32_t shiftLeft (std::int32_t x, int s)
{
    return toInt32 ((std::uint32_t) x << s);
}

std::uint32_t advanceNoise()
{
    auto& reg = uggNoiseRegister();
    auto r = reg.load (std::memory_order_relaxed);
    std::uint32_t next;

    // One right-shifting step that XORs in the feedback constant when the bit shifted out is 1.
    // The compare-exchange loop retries when another thread advanced the register in between, so
    // concurrent callers each take their own step.
    do
        next = (r >> 1) ^ ((r & 1) != 0 ? 0xEDB88320u : 0u);
    while (!reg.compare_exchange_weak (r, next, std::memory_order_relaxed));

    return next;
}
} // namespace

std::int32_t uggLog2 (std::int32_t x)
{
    // uggNorm brings x into [2^30, 2^31). The top five bits of the Q30 mantissa c pick the table
    // row, and its other 25 bits, moved up to Q31, are interpolated. The result is log2(x) − 30 in
    // Q24: 2^30 gives 0 and 2^29 gives −(1 << 24).
    const auto n = uggNorm (x);
    const auto y = uggShift (x, n);
    const auto c = (std::uint32_t) y - 0x40000000u;
    const auto& entry = logTable[(c >> 25) & 31]; // the mask only matters for x <= 0, outside the domain
    const auto f = (c & 0x1FFFFFFu) << 6;
    const auto p = (std::int64_t) ((std::uint64_t) f * entry.slope);
    return toInt32 ((std::uint32_t) roundQ31 (p) + entry.value - (std::uint32_t) n * (1u << 24));
}

std::int32_t uggPow2 (std::int32_t x)
{
    const auto bits = (std::uint32_t) x;
    // The input is Q24: bits 19 to 23 pick the row, and the 19 bits below become the Q31 fraction.
    // x = 0 shifts the first row's 2^23 by 7 to 2^30, which uggLog2 maps back to 0.
    const auto& entry = powerTable[(bits >> 19) & 31];
    const auto f = (bits & 0x7FFFFu) << 12;
    const auto p = (std::int64_t) ((std::uint64_t) f * entry.slope);
    const auto v = toInt32 ((std::uint32_t) roundQ31 (p) + entry.value);
    return uggShift (v, (x >> 24) + 7);
}

std::int32_t uggDivide (std::int32_t a, std::int32_t b)
{
    // A zero divisor gives 0. A quotient of magnitude 1 or more saturates to uggMax or uggMin, by
    // the sign of a.
    if (b == 0)
        return 0;

    if (uggAbs (a) >= b)
        return a >= 0 ? uggMax : uggMin;

    // Double both until b reaches 2^30; |a| < b, so a cannot overflow either.
    const auto doublings = uggNorm (b);
    a = shiftLeft (a, doublings);
    b = shiftLeft (b, doublings);

    // The starting guess falls as b rises. It is then refined twice by steps of the form x − x²·b,
    // the Newton step for a reciprocal, and multiplied by a.
    const auto x0 = toInt32 (0xBFFFFFFFu - (std::uint32_t) b);
    const auto x1 = uggShift (wrappingSub (x0, uggMul (uggMul (x0, x0), b)), 1);
    const auto x2 = wrappingSub (x1, uggMul (uggMul (x1, x1), b));
    return uggShift (uggShift (uggMul (x2, a), 1), 1);
}

std::atomic<std::uint32_t>& uggNoiseRegister()
{
    // One register for the whole process, created on first use from uggNoiseSeed.
    static std::atomic<std::uint32_t> reg{uggNoiseSeed};
    return reg;
}

void uggPrepareDecoder (UggDecoderState& state, std::uint32_t sampleRate)
{
    // Clears every field, then sets codebook length 8, the only length uggDecodeBlock decodes.
    state = UggDecoderState{};
    state.initialised = 1;
    state.sampleRate = sampleRate;
    state.codebookLength = 8;
    state.step = initialStep;
    state.stepShift = initialStepShift;
}

std::int32_t uggDecodeSample (std::uint32_t codeWord, UggDecoderState& s, std::uint8_t frameFlags)
{
    const bool frameStart = (codeWord & uggFrameStartMark) != 0;

    if ((frameFlags & 1) != 0)
        s.frameCounter = 0;

    // Step size: its logarithm leaks towards zero, and the frame's step byte pulls it back when
    // the two have drifted apart by more than an eighth of an octave.
    auto logStep = uggAdd (uggLog2 (s.step), uggNeg (shiftLeft (s.stepShift, 24)));
    // eighths is the step's logarithm in eighths of an octave (Q24 shifted down by 21). It is
    // floored at −127 so its low byte can be compared with the step byte.
    const auto eighths = std::max (logStep >> 21, -127);

    if (frameStart)
    {
        const auto stepByte = (std::int32_t) ((codeWord >> 16) & 0xFF);

        // The step byte counts eighths downward from 256: 0xF0 (240) sets logStep to −16 · 2^21,
        // two octaves down.
        if (std::abs (stepByte - (eighths & 0xFF)) > 1)
            logStep = (stepByte - 256) * (1 << 21);
    }

    logStep = uggMul (logStep, 0x7FBE76C8);
    // Whole octaves below −3 move into stepShift, and step keeps the rest. For a logStep of −6 ·
    // 2^24, stepShift is 3 and step is uggPow2 of −3 · 2^24.
    s.stepShift = std::max (0, -(logStep >> 24) - 3);
    s.step = uggPow2 (uggAdd (logStep, shiftLeft (s.stepShift, 24)));

    s.dither = toInt32 (advanceNoise()) >> 22;

    // One reflection coefficient's top byte per frame, in turn.
    if (frameStart)
    {
        const auto coefficientByte = codeWord >> 24;
        const auto top = toInt32 (coefficientByte << 24);

        // Byte 0x80, or a cycle at its start, resets the count. Otherwise the coefficient at the
        // count is replaced by the byte, with its low bits dropped, only when its top byte differs
        // by more than one. The count runs from 1 to 13 and then wraps.
        if (coefficientByte == 0x80 || s.frameCounter == 0)
            s.frameCounter = 0;
        else if (auto& k = s.reflection[s.frameCounter];
                 uggAbs (wrappingSub (toInt32 ((std::uint32_t) k & 0xFF000000u), top)) > 0x1000000)
            k = top;

        s.frameCounter = (s.frameCounter + 1) % 14;
    }

    auto level = quantiserLevels[codeWord & 7];
    if ((codeWord & 8) != 0)
        level = -level;

    // The residual is step × level, shifted by 2 − stepShift; added to the last prediction, it
    // gives the sample.
    const auto residual = uggShift (uggMul (s.step, level), 2 - s.stepShift);
    const auto sample = uggAdd (s.prediction, residual);

    const auto scaled = uggShift (uggAbs (residual), s.stepShift);
    // The step tracks the residual's magnitude, with one pair of weights below the step and
    // another at or above it. It is then floored at 2515, shifted like the step.
    if (scaled < s.step)
        s.step = uggAdd (uggMul (scaled, 0x08FAF5D5), uggMul (s.step, 0x77050A2A));
    else
        s.step = uggAdd (uggMul (scaled, 0x74A11086), uggMul (s.step, 0x0B5EEF79));
    s.step = std::max (s.step, uggShift (2515, s.stepShift));

    s.forwardError[0] = s.backwardError[0] = sample;
    s.prediction = 0;

    for (int i = 1; i <= uggStages; ++i)
    {
        const auto a = leak (i);
        const auto w = s.energyShift[i];
        const auto previousBackward = s.backwardError[i - 1];
        const auto delayed = s.delayedError[i];

        s.backwardError[i] = uggAdd (previousBackward, uggNeg (s.stagePrediction[i]));
        s.forwardError[i] = uggAdd (uggMul (a, delayed), uggNeg (uggMul (s.reflection[i], previousBackward)));

        const auto e2 = uggShift (delayed, w);
        const auto b2 = uggShift (previousBackward, w);
        const auto power = uggAdd (uggMul (e2, e2), uggMul (b2, b2));
        s.energy[i] = uggAdd (uggMul (s.energy[i], 0x7FD3C50E), uggMul (power, 0x002C3AF1));

        const auto correlation = uggAdd (
            uggMul (uggMul (uggShift (uggMul (delayed, a), w), uggShift (s.backwardError[i], w)), correlationWeight),
            uggMul (uggShift (s.forwardError[i], w), b2));

        // Dividing first when |correlation| < energy keeps the quotient below 1, so uggDivide does
        // not saturate. Otherwise the factor is applied first, shrinking the numerator before the
        // division.
        const auto update = uggAbs (correlation) < s.energy[i]
                                ? uggMul (uggDivide (correlation, s.energy[i]), 0x002C3AF1)
                                : uggDivide (uggMul (correlation, 0x002C3AF1), s.energy[i]);
        s.reflection[i] = uggAdd (s.reflection[i], update);

        // energyShift follows the energy's size, kept within 0 to 17. Because energy is a sum of
        // squares, moving the shift by d rescales it by 2d.
        const auto newShift = std::clamp (uggNorm (s.energy[i]) / 2 - 5 + w, 0, 17);
        s.energy[i] = uggShift (s.energy[i], 2 * (newShift - w));
        s.energyShift[i] = newShift;

        // Uses this sample's forward error from the stage below, which is also kept as the delayed
        // error for the next call.
        s.stagePrediction[i] = uggMul (a, uggMul (s.reflection[i], s.forwardError[i - 1]));
        s.prediction = uggAdd (s.prediction, s.stagePrediction[i]);
        s.delayedError[i] = s.forwardError[i - 1];
    }

    const auto dithered = uggAdd (sample, uggNeg (s.dither));
    return uggAdd (dithered, uggMul (dithered, 0x12492492));
}

int uggDecodeBlock (std::int32_t* output, const std::uint8_t* packet, int length, UggDecoderState& state)
{
    // Returns −1 for a state that uggPrepareDecoder has not set up, and 0 for another codebook
    // length or an empty packet. Otherwise it returns the number of samples written, at most two
    // per byte.
    if (state.initialised == 0 || state.sampleRate == 0 || state.codebookLength == 0)
        return -1;

    if (state.codebookLength != 8 || length <= 0)
        return 0;

    int written = 0;
    int position = 0; // codes decoded in the current frame
    std::uint8_t flags = 0;
    std::uint8_t stepByte = 0;
    int offset = 0;

    while (offset < length)
    {
        std::uint8_t codes;
        std::uint32_t firstWord;
        std::uint8_t firstFlags = 0;

        // A frame header is four bytes: flags, a byte that uggMakeFrameStartWord packs with the
        // step byte and the low codes, the step byte, and the code byte. Fewer than four remaining
        // bytes end decoding.
        if (position == 0)
        {
            if (length - offset < 4)
                break;

            flags = packet[offset];
            stepByte = packet[offset + 2];
            codes = packet[offset + 3];
            firstWord = uggMakeFrameStartWord (codes & 15, packet[offset + 1], stepByte);
            firstFlags = flags;
            offset += 4;
        }
        else
        {
            codes = packet[offset];
            firstWord = uggMakeCodeWord (codes & 15, stepByte);
            offset += 1;
        }

        // Only the frame-start sample passes the flags, so bit 0 resets the coefficient cycle only
        // there.
        output[written++] = uggDecodeSample (firstWord, state, firstFlags);

        // A frame whose flag bit 1 is set ends the packet with a lone code in the last byte.
        if (!((flags & 2) != 0 && offset == length))
            output[written++] = uggDecodeSample (uggMakeCodeWord (codes >> 4, stepByte), state, 0);

        // Each byte yields two samples, so position counts in twos; when it wraps to 0, the next
        // byte is a header. For frames longer than four samples, 6 bytes give 6 samples, or 3 from
        // 5 bytes with flag bit 1 set.
        position = (position + 2) % uggFrameSamples;
    }

    return written;
}
} // namespace zelk
