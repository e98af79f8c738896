/*
 * Tests the Ugg decoder and its fixed-point primitives. Saturating add, negate, multiply and
 * shift, normalisation, base-2 log and power, and division are checked against worked or modelled
 * answers. uggDecodeBlock is then checked for the sample count of packets of each length, refusal
 * of unprepared state, the shared noise register, step resynchronisation, the frame counter,
 * coefficient refresh, golden vectors, and a round trip through a test encoder. Decoder state
 * belongs to the caller, but the noise register is shared by every decoder and thread, so tests
 * that depend on dither reset it to uggNoiseSeed first.
 */
#include "audio/formats/UggCodec.h"
#include "support/CaseName.h"
#include "support/fixtures/UggTestData.h"
#include "support/fixtures/UggTestEncoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

using namespace zelk;

namespace
{
// These are shorthands for the int32 limits that the saturating cases clamp to.
constexpr std::int32_t MIN = INT32_MIN;
constexpr std::int32_t MAX = INT32_MAX;

struct PrimitiveCase
{
    const char* name;
    // A lambda rather than a value, so the primitive runs inside the test body and a failure is
    // reported under the case's name.
    std::function<std::int32_t()> compute;
    std::int32_t expected;
};

class UggPrimitive : public ::testing::TestWithParam<PrimitiveCase>
{
};

// Values from the definitions by hand, or from the separately written model (ugg_golden.py).
const PrimitiveCase primitiveCases[] = {
    {"AddSaturatesHigh", [] { return uggAdd (MAX, 1); }, MAX},
    {"AddSaturatesLow", [] { return uggAdd (MIN, -1); }, MIN},
    {"NegOfMin", [] { return uggNeg (MIN); }, MAX},
    {"AbsOfMin", [] { return uggAbs (MIN); }, MAX},
    {"MulMinByMin", [] { return uggMul (MIN, MIN); }, MAX},
    {"MulMinByMax", [] { return uggMul (MIN, MAX); }, -MAX},
    {"MulHalfByHalf", [] { return uggMul (0x40000000, 0x40000000); }, 0x20000000},
    {"MulRoundsHalfUp", [] { return uggMul (1, 0x40000000); }, 1},
    {"MulRoundsNegativeHalfUp", [] { return uggMul (-1, 0x40000000); }, 0},
    {"MulModel", [] { return uggMul (0x12345678, -0x789ABCD); }, -17985838},
    {"ShiftBeyond31Saturates", [] { return uggShift (1, 40); }, MAX},
    {"ShiftBeyond31SaturatesNegative", [] { return uggShift (-1, 40); }, MIN},
    {"ShiftBy32", [] { return uggShift (0x12345678, 32); }, MAX},
    {"ShiftZeroBy40", [] { return uggShift (0, 40); }, 0},
    {"ShiftRightBeyond31Positive", [] { return uggShift (5, -40); }, 0},
    {"ShiftRightBeyond31Negative", [] { return uggShift (-5, -40); }, -1},
    {"ShiftByMinimumCount", [] { return uggShift (-5, MIN); }, -1},
    {"ShiftLeft", [] { return uggShift (3, 4); }, 48},
    {"ShiftLeftSaturates", [] { return uggShift (0x40000000, 1); }, MAX},
    {"ShiftRightIsArithmetic", [] { return uggShift (-7, -1); }, -4},
    {"NormOne", [] { return uggNorm (1); }, 30},
    {"NormZero", [] { return uggNorm (0); }, 31},
    {"NormMinusOne", [] { return uggNorm (-1); }, 31},
    {"NormMin", [] { return uggNorm (MIN); }, 0},
    {"NormMax", [] { return uggNorm (MAX); }, 0},
    {"NormJustBelowHalf", [] { return uggNorm (0x3FFFFFFF); }, 1},
    {"NormMinusHalf", [] { return uggNorm (-0x40000000); }, 0},
    {"NormNegativeJustBelowHalf", [] { return uggNorm (-0x3FFFFFFF); }, 1},
    {"NormMinusTwo", [] { return uggNorm (-2); }, 29},
    {"Log2OfOne", [] { return uggLog2 (0x40000000); }, 0},
    {"Log2OfSmallest", [] { return uggLog2 (1); }, -30 * (1 << 24)},
    {"Log2OfMax", [] { return uggLog2 (MAX); }, 16777214},
    {"Log2OfInitialStep", [] { return uggLog2 (0x09D38A76); }, -45356290},
    {"Log2OfThree", [] { return uggLog2 (3); }, -476725222},
    {"Pow2OfZero", [] { return uggPow2 (0); }, 0x40000000},
    {"Pow2OfMinusOne", [] { return uggPow2 (-(1 << 24)); }, 0x20000000},
    {"Pow2OfOneSaturates", [] { return uggPow2 (1 << 24); }, MAX},
    {"Pow2Model", [] { return uggPow2 (0x123456); }, 0x433C9E00},
    {"Pow2ModelNegative", [] { return uggPow2 (-0x0A123456); }, 0xF3B2E},
    {"Pow2OfMin", [] { return uggPow2 (MIN); }, 0},
    {"DivideHalfByOne", [] { return uggDivide (0x20000000, 0x40000000); }, 0x40000000},
    {"DivideOneByTwo", [] { return uggDivide (1, 2); }, 0x40000000},
    {"DivideSmall", [] { return uggDivide (3, 0x40000000); }, 8},
    {"DivideModel", [] { return uggDivide (-0x1234567, 0x7654321); }, (std::int32_t) 0xEC4EDACC},
    {"DivideByZero", [] { return uggDivide (5, 0); }, 0},
    {"DivideEqual", [] { return uggDivide (7, 7); }, MAX},
    {"DivideNegativeEqual", [] { return uggDivide (-7, 7); }, MIN},
    {"DivideMinByMax", [] { return uggDivide (MIN, MAX); }, MIN},
};

// The doubling loop exactly as defined, to check the fast form of the normalisation.
std::int32_t normByDoubling (std::int32_t x)
{
    // 0 and -1 have no leading bit to move, and both give 31 as the cases expect.
    if (x == 0 || x == -1)
        return 31;

    std::int32_t n = 0;
    // The loop doubles until the magnitude reaches 0x40000000 or the value is MIN. The 64-bit
    // negation keeps -x from overflowing, and the unsigned shift keeps doubling a negative value
    // defined. Example: 1 doubles 30 times, and -2 stops after 29 at -0x40000000.
    while (x != MIN && (x < 0 ? -(std::int64_t) x : x) < 0x40000000)
    {
        x = (std::int32_t) ((std::uint32_t) x << 1);
        ++n;
    }
    return n;
}

class UggCodec : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every test starts the dither from the same point of the shared register.
        uggNoiseRegister() = uggNoiseSeed;
        uggPrepareDecoder (state, 48000);
    }

    // A one-sample frame: flags with bit 1, so that only the low code of byte 3 is decoded.
    std::int32_t decodeOneSampleFrame (std::uint8_t flags, std::uint8_t coefficient, std::uint8_t step, int code = 3)
    {
        // The packet holds one frame start only: flags, coefficient, step and one code byte.
        // OR-ing in 2 makes the decoder take just one sample from it.
        const std::uint8_t packet[] = {(std::uint8_t) (flags | 2), coefficient, step, (std::uint8_t) code};
        std::int32_t out[2] = {};
        // A count other than 1 is reported, but the sample is still returned to the caller.
        EXPECT_EQ (uggDecodeBlock (out, packet, 4, state), 1);
        return out[0];
    }

    UggDecoderState state;
};

struct LengthCase
{
    const char* name;
    int bytes;
    std::uint8_t flags;
    int expected;
};

class UggPacketLength : public ::testing::TestWithParam<LengthCase>
{
};

struct ResyncCase
{
    const char* name;
    std::uint8_t stepByte;
    bool resynchronises;
};

// Both parameterised fixtures reuse UggCodec's SetUp, so each case starts from a prepared 48 kHz
// state and a seeded register.
class UggResync : public UggCodec, public ::testing::WithParamInterface<ResyncCase>
{
};

class UggGolden : public UggCodec, public ::testing::WithParamInterface<const char*>
{
};
} // namespace

TEST_P (UggPrimitive, MatchesKnownAnswer)
{
    EXPECT_EQ (GetParam().compute(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (KnownAnswers, UggPrimitive, ::testing::ValuesIn (primitiveCases), CaseName());

TEST (UggPrimitives, NormMatchesTheDoublingLoop)
{
    // These are the edges plus each power of two and its neighbours, with both signs, where the
    // leading-bit count changes.
    std::vector<std::int32_t> values = {MIN, MIN + 1, MAX, 0, 1, -1, 2, -2, 3, -3};
    for (int bit = 0; bit < 31; ++bit)
        for (std::int32_t delta : {-1, 0, 1})
        {
            const auto v = (std::int32_t) ((std::uint32_t) 1 << bit) + delta;
            values.push_back (v);
            values.push_back (-v);
        }

    for (auto v : values)
        EXPECT_EQ (uggNorm (v), normByDoubling (v)) << v;
}

TEST_P (UggPacketLength, DecodesTheSamplesItCarries)
{
    const auto& c = GetParam();
    // Code bytes are all 0x21, and the first byte of each frame carries the case's flags.
    std::vector<std::uint8_t> packet ((size_t) c.bytes, 0x21);
    for (int frame = 0; frame < c.bytes; frame += uggFrameBytes)
        packet[(size_t) frame] = c.flags;

    uggNoiseRegister() = uggNoiseSeed;
    UggDecoderState state;
    uggPrepareDecoder (state, 48000);
    // The buffer is sized one past uggMaxDecodedSamples and filled with a marker, so out[expected]
    // shows whether anything was written beyond the count.
    std::vector<std::int32_t> out ((size_t) uggMaxDecodedSamples (c.bytes) + 1, 0x55555555);

    EXPECT_EQ (uggDecodeBlock (out.data(), packet.data(), c.bytes, state), c.expected);
    EXPECT_GE (uggMaxDecodedSamples (c.bytes), c.expected);
    EXPECT_EQ (out[(size_t) c.expected], 0x55555555) << "wrote past the samples it reported";
}

// A 105-byte frame is 3 header bytes and 102 code bytes of two samples each, giving 204. Flag bit
// 1 drops the last code's second sample, giving 203. A cut frame decodes its whole code bytes, a
// bare frame start gives 2 (or 1 with that flag), and fewer than 4 bytes give none. Hence 106, 108
// and 109 bytes add 0, 0 and 2 after the first frame. 65025 bytes are 619 full frames plus 30
// bytes: 126276 + 54 = 126330.
INSTANTIATE_TEST_SUITE_P (Packets,
                          UggPacketLength,
                          ::testing::Values (LengthCase{"OneFrame", 105, 0, 204},
                                             LengthCase{"OneFrameLoneLastCode", 105, 2, 203},
                                             LengthCase{"FrameShortByOne", 104, 0, 202},
                                             LengthCase{"FrameStartOnlyLoneCode", 4, 2, 1},
                                             LengthCase{"FrameStartOnly", 4, 0, 2},
                                             LengthCase{"TooShortForAFrameStart", 3, 0, 0},
                                             LengthCase{"OneByte", 1, 0, 0},
                                             LengthCase{"SecondFrameOfOneByte", 106, 0, 204},
                                             LengthCase{"TwoFrames", 210, 0, 408},
                                             LengthCase{"TwoFramesLoneLastCode", 210, 2, 407},
                                             LengthCase{"SecondFrameStartCut", 108, 0, 204},
                                             LengthCase{"SecondFramePartial", 109, 0, 206},
                                             LengthCase{"LargestPacket", 255 * 255, 0, 126330}),
                          CaseName());

TEST_F (UggCodec, UnpreparedStateDecodesNothing)
{
    const std::uint8_t packet[105] = {};
    std::int32_t out[204] = {};

    UggDecoderState blank;
    // A state never prepared is refused with -1.
    EXPECT_EQ (uggDecodeBlock (out, packet, 105, blank), -1);

    auto noRate = state;
    noRate.sampleRate = 0;
    EXPECT_EQ (uggDecodeBlock (out, packet, 105, noRate), -1);

    auto wrongCodebook = state;
    wrongCodebook.codebookLength = 5;
    out[0] = 1234;
    // A codebook length other than the prepared one gives 0 rather than -1 and leaves the output
    // untouched.
    EXPECT_EQ (uggDecodeBlock (out, packet, 105, wrongCodebook), 0);
    EXPECT_EQ (out[0], 1234);

    EXPECT_EQ (uggDecodeBlock (out, packet, 0, state), 0);
    // Zero bytes decode nothing, and none of these refused calls moved the noise register.
    EXPECT_EQ (uggNoiseRegister().load(), uggNoiseSeed);
}

TEST_F (UggCodec, NoiseRegisterAdvancesOncePerSample)
{
    std::vector<std::uint8_t> packet (105, 0x34);
    std::int32_t out[204];
    // Neither of the two low flag bits is set in 0x34, so the frame yields its full 204 samples.
    ASSERT_EQ (uggDecodeBlock (out, packet.data(), 105, state), 204);

    auto expected = uggNoiseSeed;
    // The model register takes one step per decoded sample.
    for (int i = 0; i < 204; ++i)
        expected = UggTestData::nextNoise (expected);

    // Ties the test's own register model to a fixed value, so the model is checked independently
    // of the decoder.
    EXPECT_EQ (UggTestData::nextNoise (UggTestData::nextNoise (1)), 0x76DC4190u);
    EXPECT_EQ (uggNoiseRegister().load(), expected);
    // dither is the register's last value as a signed integer shifted right by 22, which keeps its
    // top 10 bits.
    EXPECT_EQ (state.dither, (std::int32_t) expected >> 22);
}

TEST_F (UggCodec, NoiseRegisterLosesNoStepUnderConcurrentDecoders)
{
    constexpr int packetsPerThread = 50;
    std::vector<std::uint8_t> packet (105 * 4, 0x4C);

    auto decodeMany = [&packet]
    {
        UggDecoderState own;
        uggPrepareDecoder (own, 48000);
        std::vector<std::int32_t> out (816);
        for (int i = 0; i < packetsPerThread; ++i)
            uggDecodeBlock (out.data(), packet.data(), (int) packet.size(), own);
    };

    std::thread a (decodeMany), b (decodeMany);
    a.join();
    b.join();

    auto expected = uggNoiseSeed;
    for (int i = 0; i < 2 * packetsPerThread * 816; ++i)
        expected = UggTestData::nextNoise (expected);
    // 2 threads × 50 packets × 816 samples steps in all. A step lost to contention would leave the
    // register behind this count.
    EXPECT_EQ (uggNoiseRegister().load(), expected);
}

// Decoders running at once each take a run of consecutive steps of the noise register for a
// packet: every packet comes out as it would alone from some point of the register's sequence,
// and between them the packets use every step once.
TEST_F (UggCodec, ConcurrentDecodersEachTakeTheirOwnStepsOfTheNoiseRegister)
{
    constexpr int packetsPerThread = 40;
    constexpr int runs = 2 * packetsPerThread;
    // Two full frames give 408 samples per packet.
    const std::vector<std::uint8_t> packet (105 * 2, 0x4C);

    // From a fresh state every time, so that only the dither tells two packets apart.
    const auto decodeFresh = [&packet]
    {
        UggDecoderState fresh;
        uggPrepareDecoder (fresh, 48000);
        std::vector<std::int32_t> out ((size_t) uggMaxDecodedSamples ((int) packet.size()));
        out.resize ((size_t) uggDecodeBlock (out.data(), packet.data(), (int) packet.size(), fresh));
        return out;
    };

    std::atomic<bool> go{false};
    std::vector<std::vector<std::int32_t>> decoded[2];
    const auto decodeMany = [&] (int thread)
    {
        // Both threads wait on go, so their decoding overlaps as much as possible.
        while (!go)
            std::this_thread::yield();

        for (int i = 0; i < packetsPerThread; ++i)
            decoded[thread].push_back (decodeFresh());
    };

    std::thread a (decodeMany, 0), b (decodeMany, 1);
    go = true;
    a.join();
    b.join();

    // What the packet decodes to from each run of steps, in the register's order.
    std::map<std::vector<std::int32_t>, int> runOf;
    // The register is replayed from the seed on one thread, so each fresh decode takes the next
    // run of 408 steps.
    uggNoiseRegister() = uggNoiseSeed;
    for (int run = 0; run < runs; ++run)
        ASSERT_TRUE (runOf.emplace (decodeFresh(), run).second) << "two runs decode alike";

    std::vector<int> uses (runs, 0);
    for (const auto& thread : decoded)
        for (const auto& out : thread)
        {
            const auto found = runOf.find (out);
            ASSERT_NE (found, runOf.end()) << "a packet took steps that are not one run of the register";
            ++uses[(size_t) found->second];
        }

    // Each run is used exactly once across the two threads, with no run shared, split or skipped.
    EXPECT_EQ (uses, std::vector<int> (runs, 1));
}

// The initial step's logarithm is -18.70 octaves, -150 eighths, clamped to -127: 0x81 = 129 as a byte.
TEST_P (UggResync, ResetsTheStepOnlyWhenTheStepByteIsTwoEighthsAway)
{
    // Decode once with the reference byte, keep that result, then put back the earlier state and
    // register, so the second decode differs only in its step byte.
    auto reference = state;
    auto saved = uggNoiseRegister().load();
    decodeOneSampleFrame (0, 0x80, 129);
    std::swap (reference, state);
    uggNoiseRegister() = saved;

    decodeOneSampleFrame (0, 0x80, GetParam().stepByte);
    // Bytes within one eighth of 129 keep the tracked step. 127, 131 and anything further reset
    // it, so the step differs from the reference.
    EXPECT_EQ (state.step != reference.step, GetParam().resynchronises);
}

INSTANTIATE_TEST_SUITE_P (StepBytes,
                          UggResync,
                          ::testing::Values (ResyncCase{"Same", 129, false},
                                             ResyncCase{"OneBelow", 128, false},
                                             ResyncCase{"OneAbove", 130, false},
                                             ResyncCase{"TwoBelow", 127, true},
                                             ResyncCase{"TwoAbove", 131, true},
                                             ResyncCase{"FarAway", 0x20, true}),
                          CaseName());

TEST_F (UggCodec, FrameCounterCyclesThroughFourteenFramesAndRestarts)
{
    std::vector<int> atFrameStart;
    for (int frame = 0; frame < 16; ++frame)
    {
        // The counter is recorded before each frame. It runs 0 to 13 and then wraps.
        atFrameStart.push_back (state.frameCounter);
        decodeOneSampleFrame (0, 0x11, 129);
    }
    EXPECT_EQ (atFrameStart, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0, 1}));

    decodeOneSampleFrame (1, 0x11, 129); // flag bit 0 restarts the cycle
    EXPECT_EQ (state.frameCounter, 1);

    // The counter moves to 2 first, so landing on 1 again shows a restart rather than no change.
    decodeOneSampleFrame (0, 0x11, 129);
    decodeOneSampleFrame (0, 0x80, 129); // a frame without a coefficient restarts it too
    EXPECT_EQ (state.frameCounter, 1);
}

TEST_F (UggCodec, CoefficientByteReplacesATopByteTwoStepsAway)
{
    for (int stage = 1; stage <= uggStages; ++stage)
        state.reflection[stage] = 0x30000000 + stage * 0x1000;
    state.frameCounter = 5;

    auto run = [this] (std::uint8_t coefficient)
    {
        // Runs on the shared starting state and returns the decoded state, swapping the start back
        // in so every call begins alike from the seeded register.
        auto copy = state;
        std::swap (copy, state);
        uggNoiseRegister() = uggNoiseSeed;
        decodeOneSampleFrame (0, coefficient, 129);
        std::swap (copy, state);
        return copy;
    };

    // 0x30 matches the top byte of reflection[5] (0x30005000), so it is the baseline for the one-
    // and two-step comparisons.
    const auto same = run (0x30);
    EXPECT_EQ (run (0x31).reflection[5], same.reflection[5]); // one step: kept
    EXPECT_EQ (run (0x2F).reflection[5], same.reflection[5]);
    EXPECT_NE (run (0x32).reflection[5], same.reflection[5]); // two steps: replaced
    EXPECT_NE (run (0x2E).reflection[5], same.reflection[5]);

    state.frameCounter = 0; // a frame at count 0 refreshes nothing
    const auto atZero = run (0x30);
    const auto other = run (0x70);
    // With the counter at 0, two very different coefficient bytes leave every stage equal.
    EXPECT_TRUE (
        std::equal (std::begin (other.reflection), std::end (other.reflection), std::begin (atZero.reflection)));
}

TEST_P (UggGolden, MatchesTheIndependentModelSampleForSample)
{
    const auto vector = UggTestData::load (GetParam());
    ASSERT_FALSE (vector.packets.empty());

    std::vector<std::int32_t> decoded;
    for (const auto& packet : vector.packets)
    {
        // State carries over between packets, and only the n samples actually decoded are
        // appended.
        std::vector<std::int32_t> out ((size_t) uggMaxDecodedSamples ((int) packet.size()));
        const auto n = uggDecodeBlock (out.data(), packet.data(), (int) packet.size(), state);
        ASSERT_GE (n, 0);
        decoded.insert (decoded.end(), out.begin(), out.begin() + n);
    }

    ASSERT_EQ (decoded.size(), vector.samples.size());
    for (size_t i = 0; i < decoded.size(); ++i)
        ASSERT_EQ (decoded[i], vector.samples[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Vectors,
                          UggGolden,
                          ::testing::Values ("tone", "noise", "resync"),
                          [] (const auto& info) { return std::string (info.param); });

TEST_F (UggCodec, TestEncoderRoundTripTracksASine)
{
    // Twelve frames of 204 samples, one short, so the last frame ends on a lone code and still
    // fills 12 × 105 bytes.
    const auto input = UggTestData::makeSine (204 * 12 - 1, 440.0, 0.4);

    UggTestEncoder encoder;
    std::vector<std::uint8_t> packet;
    std::vector<std::int32_t> expected;
    for (size_t start = 0; start < input.size(); start += 204)
        encoder.encodeFrame (
            input.data() + start, (int) std::min<size_t> (204, input.size() - start), start == 0, packet, expected);
    ASSERT_EQ (packet.size(), 12u * 105u);
    ASSERT_EQ (expected.size(), input.size());

    // The register is reset to the seed right before decoding, so no steps taken since SetUp shift
    // the dither.
    uggNoiseRegister() = uggNoiseSeed;
    std::vector<std::int32_t> decoded ((size_t) uggMaxDecodedSamples ((int) packet.size()));
    ASSERT_EQ (uggDecodeBlock (decoded.data(), packet.data(), (int) packet.size(), state), (int) input.size());
    decoded.resize (input.size());
    EXPECT_EQ (decoded, expected);

    // Once the step has adapted, the decoded wave follows the input closely.
    double signal = 0, error = 0;
    // Only the second half is measured, after the step has had time to adapt.
    for (size_t i = input.size() / 2; i < input.size(); ++i)
    {
        signal += std::pow ((double) input[i], 2);
        error += std::pow ((double) decoded[i] - input[i], 2);
    }
    // More than 20 dB means the error power is under a hundredth of the signal power.
    EXPECT_GT (10 * std::log10 (signal / error), 20.0);
}
