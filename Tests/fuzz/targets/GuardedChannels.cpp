/*
 * Each channel is one vector of guardSamples front guard, numSamples of samples and guardSamples
 * rear guard, all filled with guardValue. pointers hold the address just past the front guard, so
 * a reader sees only the middle. areGuardsIntact checks both guard runs after reads, and
 * restoreGuards refills them between inputs without reallocating.
 */
#include "fuzz/targets/GuardedChannels.h"

#include <algorithm>

GuardedChannels::GuardedChannels (int channels, int samples) : numSamples (samples)
{
    storage.reserve ((size_t) channels);

    for (int channel = 0; channel < channels; ++channel)
    {
        storage.emplace_back ((size_t) (guardSamples + numSamples + guardSamples), guardValue);
        pointers.push_back (storage.back().data() + guardSamples);
    }
}

bool GuardedChannels::areGuardsIntact() const
{
    const auto isGuard = [] (int sample) { return sample == guardValue; };

    for (const auto& channel : storage)
    {
        // after points at the first rear guard sample. With numSamples 880 it is index 256 + 880 =
        // 1136, and the rear guard runs to the end.
        const auto after = channel.begin() + guardSamples + numSamples;

        if (!std::all_of (channel.begin(), channel.begin() + guardSamples, isGuard) ||
            !std::all_of (after, channel.end(), isGuard))
            return false;
    }

    return true;
}

void GuardedChannels::restoreGuards()
{
    for (auto& channel : storage)
    {
        std::fill_n (channel.begin(), guardSamples, guardValue);
        std::fill_n (channel.end() - guardSamples, guardSamples, guardValue);
    }
}
