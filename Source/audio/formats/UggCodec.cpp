#include "audio/formats/UggCodec.h"

#include <algorithm>
#include <cstdlib>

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

constexpr std::int32_t leak (int stage)
{
    return 0x7CCCCCCC - (stage - 1) * 0x00A3D70A;
}

constexpr std::int32_t energyLeak = 0x7FD3C50E;
constexpr std::int32_t adaptationRate = 0x002C3AF1; // of the energies and the reflection coefficients
constexpr std::int32_t outputGain = 0x12492492;     // 8/7 less one
constexpr std::int32_t smallestStep = 2515;
constexpr std::uint32_t noisePolynomial = 0xEDB88320u;

std::int32_t toInt32 (std::uint32_t bits)
{
    return (std::int32_t) bits; // two's complement wrap-around
}

std::int32_t wrappingSub (std::int32_t a, std::int32_t b)
{
    return toInt32 ((std::uint32_t) a - (std::uint32_t) b);
}

// x * 2^s for a small non-negative s, without shifting a negative value left.
std::int32_t shiftLeft (std::int32_t x, int s)
{
    return toInt32 ((std::uint32_t) x << s);
}

// The noise register one step on.
std::uint32_t nextNoise (std::uint32_t r)
{
    return (r >> 1) ^ ((0u - (r & 1)) & noisePolynomial);
}

// Takes this many consecutive steps of the shared noise register and returns its value before
// them. The decoder walks those steps on its own copy, so the register is touched once per
// packet rather than once per sample, and decoders running at the same time each get steps of
// their own.
std::uint32_t takeNoiseSteps (int steps)
{
    auto& reg = uggNoiseRegister();
    auto first = reg.load (std::memory_order_relaxed);
    std::uint32_t last;

    do
    {
        last = first;
        for (int i = 0; i < steps; ++i)
            last = nextNoise (last);
    } while (!reg.compare_exchange_weak (first, last, std::memory_order_relaxed));

    return first;
}

// Codes a frame of this many bytes carries (a frame start needs 4): two per byte after the
// flags, coefficient and step bytes, less the lone last code's partner.
int codesInFrame (std::uint8_t flags, int frameBytes, bool endsPacket)
{
    if (frameBytes < 4)
        return 0;

    return 2 * (frameBytes - 3) - ((flags & 2) != 0 && endsPacket ? 1 : 0);
}

template <typename EachFrame>
void forEachFrame (const std::uint8_t* packet, int length, EachFrame&& eachFrame)
{
    for (int start = 0; start < length; start += uggFrameBytes)
    {
        const auto frameBytes = std::min (uggFrameBytes, length - start);
        const auto codes = codesInFrame (packet[start], frameBytes, start + frameBytes == length);

        // A frame too short for its start carries no codes: the bytes its start would take are
        // not all there to read.
        if (codes > 0)
            eachFrame (packet + start, codes);
    }
}

// Steps 2 to 4 of a sample: the step size's logarithm leaks towards zero, and a frame's step
// byte pulls it back when the two have drifted apart by more than an eighth of an octave.
void leakStep (UggDecoderState& s, std::uint32_t codeWord, bool frameStart)
{
    auto logStep = uggAdd (uggLog2 (s.step), uggNeg (shiftLeft (s.stepShift, 24)));
    const auto eighths = std::max (logStep >> 21, -127);

    if (frameStart)
    {
        const auto stepByte = (std::int32_t) ((codeWord >> 16) & 0xFF);

        if (std::abs (stepByte - (eighths & 0xFF)) > 1)
            logStep = (stepByte - 256) * (1 << 21);
    }

    logStep = uggMul (logStep, 0x7FBE76C8);
    s.stepShift = std::max (0, -(logStep >> 24) - 3);
    s.step = uggPow2 (uggAdd (logStep, shiftLeft (s.stepShift, 24)));
}

// One reflection coefficient's top byte per frame, in turn.
void refreshCoefficient (UggDecoderState& s, std::uint32_t codeWord)
{
    const auto coefficientByte = codeWord >> 24;
    const auto top = toInt32 (coefficientByte << 24);

    if (coefficientByte == 0x80 || s.frameCounter == 0)
        s.frameCounter = 0;
    else if (auto& k = s.reflection[s.frameCounter];
             uggAbs (wrappingSub (toInt32 ((std::uint32_t) k & 0xFF000000u), top)) > 0x1000000)
        k = top;

    s.frameCounter = (s.frameCounter + 1) % 14;
}

// The step follows the residual's size, quickly when it grows and slowly when it shrinks.
void adaptStep (UggDecoderState& s, std::int32_t residual)
{
    // Rates towards the residual and of the step kept, as it shrinks or grows; looked up rather
    // than chosen by a branch, which the residual's size would leave to chance.
    static constexpr std::int32_t rates[2][2] = {{0x74A11086, 0x0B5EEF79}, {0x08FAF5D5, 0x77050A2A}};

    const auto scaled = uggShift (uggAbs (residual), s.stepShift);
    const auto& rate = rates[scaled < s.step ? 1 : 0];
    const auto towards = uggMul (scaled, rate[0]);
    const auto kept = uggMul (s.step, rate[1]);
    s.step = std::max (uggAdd (towards, kept), uggShift (smallestStep, s.stepShift));
}

// Step 9: the 13 lattice stages take the reconstructed sample and adapt to it; their summed
// predictions give the next sample's prediction.
//
// The stages go in passes rather than one after another. A stage's new coefficient needs its
// correlation divided by its energy, a long chain of dependent products; in passes, the
// divisions of all stages are begun together and overlap, where stage after stage each would
// wait for the one before. Those two passes are unrolled: their bodies are short, and the
// stages' constants become part of the code.
void runLattice (UggDecoderState& s, std::int32_t sample)
{
    std::int32_t energies[uggStages + 1];
    std::int32_t correlations[uggStages + 1];
    bool belowEnergy[uggStages + 1];
    UggDivision divisions[uggStages + 1];

    // The errors, energies and correlations: each stage needs the backward error of the one before.
    s.forwardError[0] = s.backwardError[0] = sample;
    auto backwardBefore = sample; // kept in a register

    for (int i = 1; i <= uggStages; ++i)
    {
        const auto w = s.energyShift[i];
        const auto delayed = s.delayedError[i];
        const auto leaked = uggMul (leak (i), delayed); // the product is symmetric: the correlation's too

        const auto backward = uggSub (backwardBefore, s.stagePrediction[i]);
        const auto forward = uggSub (leaked, uggMul (s.reflection[i], backwardBefore));

        const auto e2 = uggShiftLeft (delayed, w);
        const auto b2 = uggShiftLeft (backwardBefore, w);
        const auto power = uggAdd (uggMul (e2, e2), uggMul (b2, b2));
        const auto energy = uggAdd (uggMul (s.energy[i], energyLeak), uggMul (power, adaptationRate));

        energies[i] = energy;
        correlations[i] =
            uggAdd (uggMul (uggMul (uggShiftLeft (leaked, w), uggShiftLeft (backward, w)), correlationWeight),
                    uggMul (uggShiftLeft (forward, w), b2));

        s.delayedError[i] = s.forwardError[i - 1];
        s.forwardError[i] = forward;
        s.backwardError[i] = backwardBefore = backward;
    }

    // The energies' new shifts, and every stage's division begun.
#pragma GCC unroll 13
    for (int i = 1; i <= uggStages; ++i)
    {
        // The energy's shift follows its size, so that it keeps about ten bits of headroom.
        const auto w = s.energyShift[i];
        const auto energy = energies[i];
        const auto newShift = std::clamp (uggNorm (energy) / 2 - 5 + w, 0, uggMaxEnergyShift);
        s.energy[i] = newShift == w ? energy : uggShift (energy, 2 * (newShift - w));
        s.energyShift[i] = newShift;

        // The energy holds both signals' power, so the correlation nearly always stays below it:
        // then the quotient is scaled by the adaptation rate after the division, otherwise (where
        // it would saturate) the correlation before it. A stage that goes the other way divides
        // 0 by 2^30 here, which keeps the pass free of branches.
        const auto below = uggAbs (correlations[i]) < energy;
        divisions[i] = uggStartDivision (below ? correlations[i] : 0, below ? energy : 1 << 30);
        belowEnergy[i] = below;
    }

    std::int32_t prediction = 0;

#pragma GCC unroll 13
    for (int i = 1; i <= uggStages; ++i)
    {
        const auto update = belowEnergy[i] ? uggMul (uggFinishDivision (divisions[i]), adaptationRate)
                                           : uggDivide (uggMul (correlations[i], adaptationRate), energies[i]);
        const auto reflection = uggAdd (s.reflection[i], update);
        s.reflection[i] = reflection;
        s.stagePrediction[i] = uggMul (leak (i), uggMul (reflection, s.forwardError[i - 1]));
        prediction = uggAdd (prediction, s.stagePrediction[i]);
    }

    s.prediction = prediction;
}

// One decoding step, given the noise register's value for this sample.
std::int32_t decodeStep (std::uint32_t codeWord, UggDecoderState& s, std::uint8_t frameFlags, std::uint32_t noise)
{
    const bool frameStart = (codeWord & uggFrameStartMark) != 0;

    if ((frameFlags & 1) != 0)
        s.frameCounter = 0;

    leakStep (s, codeWord, frameStart);
    s.dither = toInt32 (noise) >> 22;

    if (frameStart)
        refreshCoefficient (s, codeWord);

    auto level = quantiserLevels[codeWord & 7];
    if ((codeWord & 8) != 0)
        level = -level;

    // The updated step scales the residual; the reconstructed sample then feeds the lattice.
    const auto residual = uggShift (uggMul (s.step, level), 2 - s.stepShift);
    const auto sample = uggAdd (s.prediction, residual);
    adaptStep (s, residual);
    runLattice (s, sample);

    const auto dithered = uggSub (sample, s.dither);
    return uggAdd (dithered, uggMul (dithered, outputGain));
}
} // namespace

std::int32_t uggLog2 (std::int32_t x)
{
    const auto n = uggNorm (x);
    const auto y = uggShift (x, n);
    const auto c = (std::uint32_t) y - 0x40000000u;
    const auto& entry = logTable[(c >> 25) & 31]; // the mask only matters for x <= 0, outside the domain
    const auto f = (c & 0x1FFFFFFu) << 6;
    return toInt32 ((std::uint32_t) uggRoundedProduct (f, entry.slope) + entry.value - (std::uint32_t) n * (1u << 24));
}

std::int32_t uggPow2 (std::int32_t x)
{
    const auto bits = (std::uint32_t) x;
    const auto& entry = powerTable[(bits >> 19) & 31];
    const auto f = (bits & 0x7FFFFu) << 12;
    const auto v = toInt32 ((std::uint32_t) uggRoundedProduct (f, entry.slope) + entry.value);
    return uggShift (v, (x >> 24) + 7);
}

std::atomic<std::uint32_t>& uggNoiseRegister()
{
    static std::atomic<std::uint32_t> reg{uggNoiseSeed};
    return reg;
}

void uggPrepareDecoder (UggDecoderState& state, std::uint32_t sampleRate)
{
    state = UggDecoderState{};
    state.initialised = 1;
    state.sampleRate = sampleRate;
    state.codebookLength = 8;
    state.step = initialStep;
    state.stepShift = initialStepShift;
}

std::int32_t uggDecodeSample (std::uint32_t codeWord, UggDecoderState& state, std::uint8_t frameFlags)
{
    return decodeStep (codeWord, state, frameFlags, nextNoise (takeNoiseSteps (1)));
}

int uggDecodeBlock (std::int32_t* output, const std::uint8_t* packet, int length, UggDecoderState& state)
{
    if (state.initialised == 0 || state.sampleRate == 0 || state.codebookLength == 0)
        return -1;

    if (state.codebookLength != 8 || length <= 0)
        return 0;

    int samples = 0;
    forEachFrame (packet, length, [&samples] (const std::uint8_t*, int codes) { samples += codes; });
    auto noise = takeNoiseSteps (samples);

    // Decoding a copy lets the compiler keep the state apart from the output it writes.
    auto s = state;
    auto* out = output;

    forEachFrame (packet,
                  length,
                  [&] (const std::uint8_t* frame, int codes)
                  {
                      // Flags, coefficient byte, step byte, then the codes two to a byte, low nibble first.
                      const auto flags = frame[0];
                      const auto coefficientByte = frame[1];
                      const auto stepByte = frame[2];
                      const auto* codeBytes = frame + 3;

                      for (int i = 0; i < codes; ++i)
                      {
                          const int code = codeBytes[i / 2] >> (4 * (i & 1));
                          const auto word = i == 0 ? uggMakeFrameStartWord (code, coefficientByte, stepByte)
                                                   : uggMakeCodeWord (code, stepByte);
                          noise = nextNoise (noise);
                          *out++ = decodeStep (word, s, i == 0 ? flags : 0, noise);
                      }
                  });

    state = s;
    return samples;
}
} // namespace zelk
