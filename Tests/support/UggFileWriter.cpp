/*
 * Builds test recordings in an Ogg-paged form. startRecording puts the header either in a first
 * page or as raw bytes in the prefix. makePcm or makeCodec then add the sound pages and a closing
 * empty page, and record in expected the samples a decoder should yield. write turns the pages
 * into bytes with OggPageWriter and writes prefix and pages to the file in one go.
 */
#include "support/UggFileWriter.h"

#include "audio/UggCodec.h"
#include "support/UggTestEncoder.h"

#include <algorithm>

namespace
{
void putLE32 (juce::MemoryBlock& block, size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        block[offset + (size_t) i] = (char) (value >> (8 * i));
}

// The header page or raw header; the sound pages follow with sequence numbers from 1.
UggFileWriter::Recording startRecording (const UggFileWriter::Options& options)
{
    UggFileWriter::Recording recording;
    const auto header = UggFileWriter::makeHeader (options);

    if (options.rawHeaderAt < 0)
    {
        OggPageWriter::Page page;
        page.headerType = OggPageWriter::firstPage;
        page.serial = options.serial;
        page.body = header;
        recording.pages.push_back (page);
    }
    else
    {
        jassert (options.header != UggFileWriter::Header::pcmShortTag); // only ever inside a page
        // A positive rawHeaderAt puts that many 0xEE bytes before the raw header: 3 gives EE EE
        // EE, then the header.
        if (options.rawHeaderAt > 0)
        {
            recording.prefix.setSize ((size_t) options.rawHeaderAt);
            recording.prefix.fillWith (0xEE);
        }

        recording.prefix.append (header.getData(), header.getSize());
    }

    return recording;
}

void addPage (UggFileWriter::Recording& recording,
              const UggFileWriter::Options& options,
              std::uint64_t granule,
              juce::MemoryBlock body,
              std::vector<std::uint8_t> lacing,
              std::uint8_t headerType)
{
    OggPageWriter::Page page;
    page.headerType = headerType;
    page.granule = granule;
    page.serial = options.serial;
    // The header page keeps sequence 0, so the first sound page is 1 whether the header is in a
    // page or raw.
    page.sequence = recording.pages.empty() ? 1 : recording.pages.back().sequence + 1;
    page.body = std::move (body);
    page.lacing = std::move (lacing);
    recording.pages.push_back (page);
}
} // namespace

juce::MemoryBlock UggFileWriter::makeHeader (const Options& options)
{
    struct Form
    {
        const char* tag;
        size_t size, rateOffset, channelsOffset;
    };

    // Only the tag, the rate and the channel count are read; the other bytes stay 0.
    static const Form forms[] = {{"Zivazizi", 15, 10, 9}, {"PCM     ", 28, 16, 21}, {"PCM ", 20, 12, 17}};
    // The enumerator's value indexes forms, so Header's order must match the rows of this table.
    const auto& form = forms[(int) options.header];

    juce::MemoryBlock header (form.size, true);
    header.copyFrom (form.tag, 0, strlen (form.tag));
    // The rate goes little-endian at rateOffset: the 15-byte form puts it at bytes 10 to 13 and
    // the channel count at byte 9.
    putLE32 (header, form.rateOffset, options.sampleRate);
    header[form.channelsOffset] = (char) options.channels;
    return header;
}

UggFileWriter::Recording UggFileWriter::makePcm (const std::vector<std::int32_t>& samples, const Options& options)
{
    jassert (options.header != Header::codec);
    auto recording = startRecording (options);
    // Rounded up, so a partial last page is filled with zero samples: with N samples per page, N +
    // 1 samples give two pages.
    const auto pageCount = (samples.size() + pcmSamplesPerPage - 1) / pcmSamplesPerPage;
    std::uint64_t end = 0;

    for (size_t p = 0; p < pageCount; ++p)
    {
        juce::MemoryBlock body ((size_t) pcmSamplesPerPage * 3, true);

        for (size_t i = 0; i < (size_t) pcmSamplesPerPage; ++i)
        {
            const auto index = p * pcmSamplesPerPage + i;
            // Only the top 24 bits are kept, and expected records that truncated value: 0x12345678
            // becomes 0x12345600, stored as bytes 56 34 12.
            const auto value = index < samples.size() ? (std::uint32_t) samples[index] & 0xFFFFFF00u : 0u;
            for (int b = 0; b < 3; ++b)
                body[i * 3 + (size_t) b] = (char) (value >> (8 * (b + 1)));
            recording.expected.push_back ((std::int32_t) value);
        }

        end += pcmSamplesPerPage;
        addPage (recording, options, (options.firstPosition + end) * options.sampleRate, std::move (body), {}, 0);
    }

    // An empty page flagged lastPage closes the stream, with the same granule as the last sound
    // page.
    addPage (recording, options, (options.firstPosition + end) * options.sampleRate, {}, {}, OggPageWriter::lastPage);
    return recording;
}

UggFileWriter::Recording UggFileWriter::makeCodec (const std::vector<std::int32_t>& samples, const Options& options)
{
    jassert (options.header == Header::codec && options.framesPerPage > 0);
    auto recording = startRecording (options);

    // The codec's noise register is set to uggNoiseSeed while encoding and put back to its earlier
    // value at the end.
    auto& noise = zelk::uggNoiseRegister();
    const auto noiseBefore = noise.exchange (zelk::uggNoiseSeed);

    UggTestEncoder encoder (options.sampleRate);
    const auto frames = (samples.size() + zelk::uggFrameSamples - 1) / zelk::uggFrameSamples;
    auto padded = samples;
    // Zero-padded to whole frames: with frames of F samples, F + 1 samples encode as two frames.
    padded.resize (frames * zelk::uggFrameSamples, 0);
    std::uint64_t end = 0;

    for (size_t frame = 0; frame < frames;)
    {
        // Each page holds up to framesPerPage frames, the last page what is left; its lacing has
        // one uggFrameBytes value per frame.
        const auto pageFrames = std::min (frames - frame, (size_t) options.framesPerPage);
        std::vector<std::uint8_t> packet;

        for (size_t f = 0; f < pageFrames; ++f, ++frame)
            encoder.encodeFrame (padded.data() + frame * zelk::uggFrameSamples,
                                 zelk::uggFrameSamples,
                                 frame == 0,
                                 packet,
                                 recording.expected);

        const auto first = end;
        end += pageFrames * zelk::uggFrameSamples;
        // With 2 frames of F samples per page, the second page's granule is 2F with
        // granuleIsPageStart, else firstPosition + 4F.
        const auto granule = options.granuleIsPageStart ? first : options.firstPosition + end;
        addPage (recording,
                 options,
                 granule,
                 juce::MemoryBlock (packet.data(), packet.size()),
                 std::vector<std::uint8_t> (pageFrames, (std::uint8_t) zelk::uggFrameBytes),
                 0);
    }

    addPage (recording,
             options,
             options.granuleIsPageStart ? end : options.firstPosition + end,
             {},
             {},
             OggPageWriter::lastPage);
    noise.store (noiseBefore);
    return recording;
}

bool UggFileWriter::write (const juce::File& file, const Recording& recording)
{
    // Made up front and copied once into room for all of them: appending page by page would move
    // the whole file on every page, which takes minutes for a long recording under the sanitizers.
    std::vector<juce::MemoryBlock> pages;
    auto total = recording.prefix.getSize();

    for (const auto& page : recording.pages)
    {
        pages.push_back (OggPageWriter::makePage (page));
        total += pages.back().getSize();
    }

    juce::MemoryOutputStream bytes;
    bytes.preallocate (total);
    // The prefix goes first, so a raw header and any 0xEE fill come before the first page.
    bytes << recording.prefix;

    for (const auto& page : pages)
        bytes << page;

    return file.replaceWithData (bytes.getData(), bytes.getDataSize());
}
