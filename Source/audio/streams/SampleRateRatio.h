#pragma once

#include <cstdint>

/**
    The exact relation between the sample rate of a file and the rate its samples are delivered
    at (whole hertz, reduced by their common divisor). Lengths and positions are converted with
    integer arithmetic, so that 96000 samples at 48 kHz are 88200 at 44.1 kHz and back, and a
    conversion never drifts over a long recording. Player, exporter and markers share this rule.
*/
class SampleRateRatio
{
public:
    /** One to one. */
    SampleRateRatio() = default;

    /** Rates are rounded to whole hertz; a rate below 0.5 Hz makes the ratio invalid. */
    SampleRateRatio (double fileRate, double deliveredRate);

    /** Both rates were positive. */
    bool isValid() const { return fileRate != 0 && deliveredRate != 0; }

    /** The rates are equal: samples pass unchanged. */
    bool isUnity() const { return fileRate == deliveredRate; }

    /** File samples per delivered sample (the resampler's speed); 0 when invalid. */
    double getFileSamplesPerDeliveredSample() const;

    /** The delivered samples that fileSamples file samples make: floor (n x delivered / file). */
    std::uint64_t toDelivered (std::uint64_t fileSamples) const;

    /** The file sample that delivered sample n comes from: floor (n x file / delivered). */
    std::uint64_t toFile (std::uint64_t deliveredSamples) const;

    /** How far delivered sample n lies past file sample toFile (n), in file samples: from 0 up
        to (not including) 1; 0 when invalid. */
    double getFileSampleFraction (std::uint64_t deliveredSamples) const;

    bool operator== (const SampleRateRatio& other) const
    {
        return fileRate == other.fileRate && deliveredRate == other.deliveredRate;
    }

private:
    std::uint64_t fileRate = 1;
    std::uint64_t deliveredRate = 1;
};
