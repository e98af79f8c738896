/*
 * Converts sample counts between a file's rate and a delivered rate with exact integer arithmetic.
 * The constructor rounds each rate to whole hertz through toWholeHertz and reduces the pair by
 * their greatest common divisor. Every floor conversion goes through scale, which multiplies in
 * 128 bits. When either rate is zero the ratio is invalid, and every conversion then returns zero.
 */
#include "audio/streams/SampleRateRatio.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace
{
// Returns 0, which makes the ratio invalid, for NaN (the negated comparison catches it), for rates
// below 0.5 Hz and for rates above the 32-bit maximum; 44100.4 rounds to 44100.
std::uint64_t toWholeHertz (double rate)
{
    // Rates beyond a 32-bit count of hertz are not audio; they would overflow the conversions.
    if (!(rate >= 0.5) || rate > (double) std::numeric_limits<std::uint32_t>::max())
        return 0;

    return (std::uint64_t) std::llround (rate);
}

/** floor (value x numerator / denominator) without overflowing the product, saturated to 64 bits. */
std::uint64_t scale (std::uint64_t value, std::uint64_t numerator, std::uint64_t denominator)
{
    if (denominator == 0)
        return 0;

    // Two 64-bit values always fit a 128-bit product, so the multiply cannot overflow; only the
    // quotient can exceed 64 bits, and it is clamped on the next lines.
    const auto result = (unsigned __int128) value * numerator / denominator;
    const auto largest = (unsigned __int128) std::numeric_limits<std::uint64_t>::max();
    return (std::uint64_t) (result > largest ? largest : result);
}
} // namespace

SampleRateRatio::SampleRateRatio (double file, double delivered)
    : fileRate (toWholeHertz (file)), deliveredRate (toWholeHertz (delivered))
{
    // Reducing makes equal ratios compare equal: 48000 and 44100 share 300, leaving 160 and 147.
    // When one rate is zero, gcd gives the other rate, which becomes 1 while the zero stays, so
    // the ratio stays invalid.
    if (const auto divisor = std::gcd (fileRate, deliveredRate); divisor > 1)
    {
        fileRate /= divisor;
        deliveredRate /= divisor;
    }
}

double SampleRateRatio::getFileSamplesPerDeliveredSample() const
{
    return isValid() ? (double) fileRate / (double) deliveredRate : 0.0;
}

std::uint64_t SampleRateRatio::toDelivered (std::uint64_t fileSamples) const
{
    // With a 48 kHz file and 44.1 kHz delivery (160:147), 96000 file samples give 96000 x 147 /
    // 160 = 88200.
    return isValid() ? scale (fileSamples, deliveredRate, fileRate) : 0;
}

std::uint64_t SampleRateRatio::toFile (std::uint64_t deliveredSamples) const
{
    return isValid() ? scale (deliveredSamples, fileRate, deliveredRate) : 0;
}

double SampleRateRatio::getFileSampleFraction (std::uint64_t deliveredSamples) const
{
    if (!isValid())
        return 0.0;

    // The remainder is the part that floor dropped in toFile. With 147:160, n = 1 gives 147 % 160
    // = 147, so the fraction is 147 / 160 = 0.91875 of a file sample.
    const auto remainder = (unsigned __int128) deliveredSamples * fileRate % deliveredRate;
    return (double) remainder / (double) deliveredRate;
}
