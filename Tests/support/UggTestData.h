#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The committed golden vectors of the sample codec (Tests/data/ugg, written by ugg_golden.py). */
namespace UggTestData
{
struct Vector
{
    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<std::int32_t> samples;
};

/** Loads NAME.packets and NAME.samples; empty when the files are missing or malformed. */
Vector load (const juce::String& name);

/** The dither's noise register after one more decoded sample, worked out independently. */
std::uint32_t nextNoise (std::uint32_t r);

/** A sine of the given frequency and amplitude (fraction of full scale) at 48 kHz. */
std::vector<std::int32_t> makeSine (int numSamples, double frequency, double amplitude);
} // namespace UggTestData
