#pragma once

#include <vector>

/**
    Destination channels for a reader, each with guard samples before and after it, so that a
    write outside the requested samples shows without a sanitizer (as in the normal test build).
*/
class GuardedChannels
{
public:
    GuardedChannels (int numChannels, int numSamples);

    /** The channels' first samples, as AudioFormatReader::read takes them. */
    int* const* getPointers() { return pointers.data(); }
    int getNumChannels() const { return (int) pointers.size(); }

    /** No sample before or after any channel has changed. */
    bool areGuardsIntact() const;

    /** Fills the guards again, for another input. */
    void restoreGuards();

private:
    static constexpr int guardSamples = 256;
    static constexpr int guardValue = 0x5EAF00D5;

    int numSamples;
    std::vector<std::vector<int>> storage;
    std::vector<int*> pointers;
};
