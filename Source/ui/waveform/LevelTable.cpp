/*
 * Maps sample values to bar heights through a table of decibel points, and holds the table
 * waveforms use by default.
 */
#include "ui/waveform/LevelTable.h"

#include <cmath>

const std::vector<LevelPoint> defaultLevelTable{{-60.0f, 0.0f},
                                                {-40.0f, 0.04f},
                                                {-24.0f, 0.232f},
                                                {-12.0f, 0.424f},
                                                {-6.0f, 0.616f},
                                                {-3.0f, 0.808f},
                                                {0.0f, 1.0f}};

float mapLevel (float value, const std::vector<LevelPoint>* table)
{
    if (table == nullptr || table->empty())
        return value;

    // Zero is answered here, before its logarithm would be taken.
    if (value == 0.0f)
        return 0.0f;

    const auto sign = value < 0.0f ? -1.0f : 1.0f;
    const auto magnitude = std::abs (value);
    // Magnitudes under 1e-5 count as -100 dB, below the default table's first point at -60 dB.
    const auto level = magnitude < 1.0e-5f ? -100.0f : 20.0f * std::log10 (magnitude);
    const auto& points = *table;

    if (level < points.front().decibels)
        return 0.0f;

    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const auto& low = points[i];
        const auto& high = points[i + 1];

        // Interpolates inside the interval holding the level. For 0.5, the level is -6.02 dB,
        // between -12 (0.424) and -6 (0.616), giving 0.424 + 0.192 × 5.98 / 6 ≈ 0.615; -0.5 gives
        // -0.615.
        if (low.decibels <= level && level < high.decibels)
            return sign *
                   (low.height + (high.height - low.height) * (level - low.decibels) / (high.decibels - low.decibels));
    }

    // Levels at or above the last point end here at full height with the value's sign: 1.0 is 0 dB
    // and returns 1.
    return sign;
}
