#include "audio/formats/EGGEncoderAudioFormat.h"

#include "audio/formats/CueMetadata.h"

#include <cstring>
#include <map>

namespace zelk
{
namespace
{
const char* const eggFormatName = "EGG file";

constexpr int pageHeaderSize = 27;
constexpr int markerRecordSize = 16;
constexpr std::uint64_t noGranule = ~(std::uint64_t) 0;

enum : std::uint8_t
{
    firstPageOfStream = 2
};

enum : std::uint32_t
{
    peakSerial = 0,
    markerSerial = 1
};

/** A record marks its second when its type is 0 or 1 and its value passes the mask test. */
bool isMarkerRecord (const std::uint8_t* record)
{
    if (record[0] > 1)
        return false;

    const auto value = (unsigned) record[3] | ((unsigned) record[4] << 8);
    return (value & 0x3FFu) <= 995 || (value & 0x400u) != 0;
}

/** Appends up to numBytes read from the stream; a page cut short by the end of the file gives what is there. */
void appendFrom (juce::InputStream& in, int numBytes, std::vector<std::uint8_t>& bytes)
{
    const auto oldSize = bytes.size();
    bytes.resize (oldSize + (size_t) numBytes);
    const auto bytesRead = juce::jmax ((ssize_t) 0, in.read (bytes.data() + oldSize, (size_t) numBytes));
    bytes.resize (oldSize + (size_t) bytesRead);
}

/** Record j (from 1) stands at j seconds: j × 15.625 EGG samples, truncated. */
std::uint64_t recordPosition (std::uint64_t recordNumber)
{
    return recordNumber * 125 / 8;
}
} // namespace

EGGEncoderAudioFormat::EGGEncoderAudioFormat() : juce::AudioFormat (eggFormatName, ".EGG") {}

EGGEncoderAudioFormat::~EGGEncoderAudioFormat() = default;

juce::Array<int> EGGEncoderAudioFormat::getPossibleSampleRates()
{
    return {48000};
}

juce::Array<int> EGGEncoderAudioFormat::getPossibleBitDepths()
{
    return {24};
}

bool EGGEncoderAudioFormat::canDoStereo()
{
    return false;
}

bool EGGEncoderAudioFormat::canDoMono()
{
    return true;
}

bool EGGEncoderAudioFormat::isCompressed()
{
    return false;
}

juce::AudioFormatReader* EGGEncoderAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool)
{
    return new Reader (sourceStream);
}

juce::AudioFormatWriter* EGGEncoderAudioFormat::createWriterFor (
    juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int)
{
    return nullptr;
}

EGGEncoderAudioFormat::Reader::Reader (juce::InputStream* sourceStream)
    : juce::AudioFormatReader (sourceStream, eggFormatName)
{
    sampleRate = peakRate;
    numChannels = 1;
    usesFloatingPointData = false;
    lengthInSamples = 0;

    // A file that could not be opened reads as empty.
    if (auto* file = dynamic_cast<juce::FileInputStream*> (sourceStream); file != nullptr && file->openedOk())
        parse (*file);
}

EGGEncoderAudioFormat::Reader::~Reader() = default;

bool EGGEncoderAudioFormat::Reader::readSamples (
    int* const* destChannels, int, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    auto* dest = destChannels[0];

    if (dest == nullptr)
        return true;

    for (int n = 0; n < numSamples; ++n)
    {
        const auto position = startSampleInFile + n;
        const bool present = position >= 0 && (std::uint64_t) position < peaks.size();
        dest[startOffsetInDestBuffer + n] = present ? (int) ((std::uint32_t) peaks[(size_t) position] << 23) : 0;
    }

    return true;
}

void EGGEncoderAudioFormat::Reader::parse (juce::InputStream& source)
{
    // Garbage is skipped one byte at a time, which reads the same bytes many times: buffer them.
    juce::BufferedInputStream in (&source, 65536, false);
    std::vector<std::uint64_t> positions;
    std::uint64_t recordNumber = 0;

    while (!in.isExhausted())
    {
        const auto pageStart = in.getPosition();
        std::uint8_t header[pageHeaderSize];

        if (in.read (header, pageHeaderSize) < pageHeaderSize)
            break;

        const auto granule = juce::ByteOrder::littleEndianInt64 (header + 6);

        if (std::memcmp (header, "OggS", 4) != 0 || (std::uint64_t) granule == noGranule)
        {
            in.setPosition (pageStart + 1);
            continue;
        }

        const int numSegments = header[26];

        if (numSegments == 0)
            continue;

        std::uint8_t lacing[255];

        if (in.read (lacing, numSegments) < numSegments)
            break; // the file ends inside the page header

        int packetBytes = 0;

        for (int i = 0; i < numSegments; ++i)
            packetBytes += lacing[i];

        const auto serial = juce::ByteOrder::littleEndianInt (header + 14);

        // The first page of a stream holds no peaks or records; like a page of another stream,
        // its body is walked over by the search for the next page.
        if ((header[5] & firstPageOfStream) != 0 || (serial != peakSerial && serial != markerSerial))
            continue;

        if (serial == peakSerial)
        {
            lengthInSamples = (juce::int64) ((std::uint64_t) granule / recordingSamplesPerPeak);
            appendFrom (in, packetBytes, peaks);
        }
        else
        {
            readMarkerRecords (in, packetBytes, recordNumber, positions);
        }
    }

    if (!positions.empty())
        publishMarkers (positions);
}

void EGGEncoderAudioFormat::Reader::readMarkerRecords (juce::InputStream& in,
                                                       int numBytes,
                                                       std::uint64_t& recordNumber,
                                                       std::vector<std::uint64_t>& positions)
{
    std::vector<std::uint8_t> markerPacket;
    appendFrom (in, numBytes, markerPacket);

    // A trailing partial record is not a record.
    for (size_t offset = 0; offset + markerRecordSize <= markerPacket.size(); offset += markerRecordSize)
    {
        ++recordNumber;

        if (isMarkerRecord (markerPacket.data() + offset))
            positions.push_back (recordPosition (recordNumber));
    }
}

void EGGEncoderAudioFormat::Reader::publishMarkers (const std::vector<std::uint64_t>& positions)
{
    // One bulk insertion: setting keys one by one searches the whole array each time.
    std::map<juce::String, juce::String> cues;
    cues[CueMetadata::numCuePoints] = juce::String ((juce::int64) positions.size());

    for (size_t i = 0; i < positions.size(); ++i)
    {
        const auto index = (int) i;
        const auto position = juce::String ((juce::uint64) positions[i]);
        cues[CueMetadata::identifierKey (index)] = juce::String (index);
        cues[CueMetadata::orderKey (index)] = position;
        cues[CueMetadata::offsetKey (index)] = position;
    }

    metadataValues.addMap (cues);
}
} // namespace zelk
