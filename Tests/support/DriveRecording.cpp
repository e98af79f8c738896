/*
 * Generates a drive recording for tests and its peaks file. makeSound makes a 48 kHz tone with
 * stepped loudness from a fixed seed; UggFileWriter encodes it; makePeaks reduces the samples the
 * writer expects after decoding to one byte per 3072; makePeaksFile pages those peaks and one
 * record per whole second. writeTo runs them in that order and puts the peaks file where
 * getPeakFilePath says.
 */
#include "support/DriveRecording.h"

#include "audio/PeakFilePath.h"
#include "support/EggFileWriter.h"
#include "support/UggFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int samplesPerPeak = 3072;
constexpr int peaksPerPage = 1000;
constexpr int recordsPerPage = 60;
constexpr double toneHz = 220.0;

/** A 220 Hz tone whose loudness is one of a few levels, changing every 250 ms. */
std::vector<std::int32_t> makeSound (int numSamples)
{
    std::vector<std::int32_t> samples ((size_t) numSamples);
    // A fixed seed gives the same levels on every run for the same length.
    juce::Random levels (0x5EED);
    double level = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        // Every 12000 samples (250 ms) a new level is drawn from 0.1, 0.25, 0.4, 0.55, 0.7 or
        // 0.85; i = 0 sets the first one.
        if (i % (DriveRecording::sampleRate / 4) == 0)
            level = 0.1 + 0.15 * levels.nextInt (6);

        const auto phase = juce::MathConstants<double>::twoPi * toneHz * i / DriveRecording::sampleRate;
        // The loudest level, 0.85, keeps the product inside the int32 range.
        samples[(size_t) i] = (std::int32_t) (level * std::sin (phase) * 2147483647.0);
    }

    return samples;
}

/**
    Each peak is the loudest of its 3072 decoded samples, in the top byte's scale that the peaks
    reader reads. The silence that fills the recording's last page has none.
*/
std::vector<std::uint8_t> makePeaks (const std::vector<std::int32_t>& decoded, size_t numSamples)
{
    std::vector<std::uint8_t> peaks;

    // The last peak covers the remainder; 480000 samples (10 s) give 156 full peaks and one of
    // 768, 157 in all.
    for (size_t start = 0; start < numSamples; start += samplesPerPeak)
    {
        const auto end = std::min (numSamples, start + samplesPerPeak);
        std::int64_t loudest = 0;

        for (auto i = start; i < end; ++i)
            loudest = std::max (loudest, std::abs ((std::int64_t) decoded[i]));

        // Shifting by 23 keeps the top byte of the magnitude: 0.85 of full scale gives about 217,
        // and full scale (256) clamps to 255.
        peaks.push_back ((std::uint8_t) std::min<std::int64_t> (255, loudest >> 23));
    }

    return peaks;
}

EggFileWriter makePeaksFile (const std::vector<std::uint8_t>& peaks, int wholeSeconds, const std::vector<int>& marked)
{
    EggFileWriter egg;

    // Pages of at most 1000 peaks; addPeaks sets each page's granule from the running total.
    for (size_t start = 0; start < peaks.size(); start += peaksPerPage)
        egg.addPeaks (
            {peaks.begin() + (long) start, peaks.begin() + (long) std::min (peaks.size(), start + peaksPerPage)});

    // Record j stands at second j.
    for (int first = 1; first <= wholeSeconds; first += recordsPerPage)
    {
        std::vector<EggFileWriter::Record> records;

        // Pages hold up to 60 records; 125 s give pages for seconds 1–60, 61–120 and 121–125.
        for (int second = first; second <= std::min (wholeSeconds, first + recordsPerPage - 1); ++second)
        {
            const bool isMarked = std::find (marked.begin(), marked.end(), second) != marked.end();
            records.push_back (isMarked ? EggFileWriter::marker : EggFileWriter::plain);
        }

        egg.addRecords (records);
    }

    return egg;
}
} // namespace

bool DriveRecording::writeTo (const juce::File& recordingFile) const
{
    // At least one sample, even for a zero length.
    const auto numSamples = juce::jmax (1, juce::roundToInt (seconds * sampleRate));
    const auto sound = makeSound (numSamples);

    UggFileWriter::Options options;
    // The header kind follows the same compressed flag as the encoder.
    options.header = compressed ? UggFileWriter::Header::codec : UggFileWriter::Header::pcmLongTag;
    const auto recording =
        compressed ? UggFileWriter::makeCodec (sound, options) : UggFileWriter::makePcm (sound, options);

    const auto peaksFile = juce::File (getPeakFilePath (recordingFile.getFullPathName()));

    return UggFileWriter::write (recordingFile, recording) &&
           makePeaksFile (makePeaks (recording.expected, sound.size()), (int) seconds, markerSeconds)
               .writeTo (peaksFile);
}
