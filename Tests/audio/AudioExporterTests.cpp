/*
 * Tests the exporter end to end: each test writes source recordings into a temporary folder, runs
 * an AudioExporter on a background TimeSliceThread with the formats the application registers, and
 * pumps the message loop until `finished` reports a State. The outputs are then opened with JUCE
 * readers or external decoders to check their length, rate, depth, format tag, cue markers and
 * samples against numbers traced from the source. The ExporterTest fixture owns the folder, format
 * manager, thread and exporter; SetUp starts the thread before building the exporter, and TearDown
 * destroys the exporter before stopping the thread. Parameterised suites cover naming, WAV and MP3
 * settings, refused requests, damaged recordings, lengths, lossless copies, resampling timing and
 * marker placement, while the cancel, failure and shutdown tests check that no output file
 * remains.
 */
#include "audio/export/AudioExporter.h"
#include "audio/export/NewFile.h"
#include "audio/formats/EGGEncoderAudioFormat.h"
#include "audio/formats/LAMEEncoderAudioFormat.h"
#include "audio/formats/UGGEncoderAudioFormat.h"
#include "audio/formats/UggCodec.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/ThreadHolder.h"
#include "support/fakes/FileSizeLimit.h"
#include "support/fixtures/EggFileWriter.h"
#include "support/fixtures/ExternalDecoders.h"
#include "support/fixtures/RiffWalker.h"
#include "support/fixtures/SyntheticAudioFormat.h"
#include "support/fixtures/TestWavFile.h"
#include "support/fixtures/UggFileWriter.h"
#include "support/fixtures/UggTestData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using State = AudioExporter::State;

// JUCE's WAV writer over the file, with cue points at the given samples.
std::unique_ptr<juce::AudioFormatWriter>
makeWavWriter (const juce::File& file, double rate, int channels, int bits, const std::vector<std::uint32_t>& cues)
{
    // The metadata uses the keys JUCE's WAV writer turns into a cue chunk and its reader reports
    // back: a count, then an identifier and a sample offset per index.
    juce::StringPairArray metadata;

    // With no cues the metadata stays empty, so the source gets no cue chunk;
    // WritesTheWholeRecording relies on this when it expects no "cue " chunk in its output.
    if (!cues.empty())
    {
        metadata.set ("NumCuePoints", juce::String ((int) cues.size()));

        for (size_t i = 0; i < cues.size(); ++i)
        {
            metadata.set ("Cue" + juce::String ((int) i) + "Identifier", juce::String ((int) i));
            metadata.set ("Cue" + juce::String ((int) i) + "Offset", juce::String (cues[i]));
        }
    }

    juce::WavAudioFormat wav;
    // JUCE's FileOutputStream writes at the end of an existing file, so a leftover file from an
    // earlier run is deleted first rather than being extended.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    // The last argument is the quality option index, which has no effect for WAV.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, metadata, 0));

    // When the writer cannot be made, the stream stays with the unique_ptr and is closed on
    // return, so no file handle stays open.
    if (writer != nullptr)
        stream.release(); // the writer owns it

    return writer;
}

// A source of the samples, as JUCE's writer makes it, with cue points at the given samples.
bool writeSource (const juce::File& file,
                  const juce::AudioBuffer<float>& samples,
                  double rate,
                  const std::vector<std::uint32_t>& cues,
                  int bits)
{
    // The writer is destroyed when this function returns, and JUCE's WAV writer finishes its
    // header at that point, so the file is complete before any export reads it.
    auto writer = makeWavWriter (file, rate, samples.getNumChannels(), bits, cues);
    // The result is false if the writer cannot be created or if any block fails to write.
    return writer != nullptr && writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

// A source of a 1 kHz tone at half scale, as JUCE's writer makes it, with cue points at the given samples.
bool writeSource (const juce::File& file,
                  double rate,
                  int channels,
                  int frames,
                  const std::vector<std::uint32_t>& cues = {},
                  int bits = 24)
{
    // Channel 0 is at amplitude 0.5 and every other channel at 0.25, so a test can tell the
    // channels apart by level: the RMS of a sine is its amplitude over √2, about 0.354 and 0.177.
    juce::AudioBuffer<float> tone (channels, frames);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            tone.setSample (c,
                            i,
                            (c == 0 ? 0.5f : 0.25f) *
                                (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));

    // Without an explicit depth the source is 24-bit PCM, which is the depth the exact-copy tests
    // compare against.
    return writeSource (file, tone, rate, cues, bits);
}

using ExternalDecoders::openWav;

// ExportSettings is filled by position: extension, rate, a bit rate that WAV leaves at 0, and bit
// depth.
ExportSettings wavSettings (double rate = 48000.0, int bitDepth = 24)
{
    return {".wav", rate, 0, bitDepth};
}

ExportSettings mp3Settings (double rate, int kbps)
{
    // MP3 carries its bit rate in kbps in the third position; ExporterMp3 also passes values the
    // encoder does not offer.
    return {".mp3", rate, kbps, 24};
}

class ExporterTest : public ::testing::Test
{
protected:
    // The exporter keeps references to the thread and the format manager, so both must exist, and
    // the thread must be running, before it is built. Registering WAV with true makes it the
    // manager's default format.
    void SetUp() override
    {
        // As the application registers them.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new zelk::UGGEncoderAudioFormat(), false);
        formats.registerFormat (new zelk::EGGEncoderAudioFormat(), false);
        formats.registerFormat (new zelk::LAMEEncoderAudioFormat(), false);
        formats.registerFormat (new SyntheticAudioFormat(), false);
        thread.startThread();
        exporter = std::make_unique<AudioExporter> (thread, formats);
    }

    // The exporter goes first while the thread still runs. notify wakes the thread if it is
    // waiting, and the 10 s wait bounds shutdown should a client never return.
    void TearDown() override
    {
        exporter.reset();
        thread.signalThreadShouldExit();
        thread.notify();
        thread.waitForThreadToExit (10000);
    }

    // Every path a test uses lives in the temporary folder, so the folder's removal cleans up
    // sources and outputs alike.
    juce::File child (const juce::String& name) const { return getFileInFolder (folder.getFolder(), name); }

    ExportRequest request (const juce::String& source,
                           const juce::String& destination,
                           std::optional<std::int64_t> startMs = {},
                           std::optional<std::int64_t> endMs = {}) const
    {
        // Empty start and end times ask for the whole recording; the destination is given without
        // the settings' extension, which the exporter supplies.
        return {child (source).getFullPathName(), child (destination).getFullPathName(), startMs, endMs};
    }

    // Runs one export to its end and answers what `finished` reported (Idle when it never did).
    State run (const std::vector<ExportRequest>& requests, const ExportSettings& settings)
    {
        // The settings are stored before start so that this export uses them and not the previous
        // run's.
        exporter->settings.set (settings);
        std::optional<State> result;
        // The handler writes a local through its reference capture, so it is disconnected before
        // return; otherwise a later export would write into a dead stack slot.
        const auto id = exporter->finished.connect ([&] (State s) { result = s; });
        exporter->start (requests);
        // The wait gives up after 30 s, leaving result empty, and an empty result is returned as
        // Idle so the caller's equality check fails rather than hanging.
        MessagePump::runUntil ([&] { return result.has_value(); }, 30000);
        exporter->finished.disconnect (id);
        return result.value_or (State::Idle);
    }

    // The files in the test folder other than the sources, by name.
    juce::StringArray listOutputs() const
    {
        juce::StringArray names;

        // folder.getChildFile ({}) is the folder itself. The listing is non-recursive and covers
        // files only, and any name that starts with "source" is an input (source.wav, source1.wav,
        // source-other.wav, source.UGG, source.synth), so only files the exporter left remain.
        for (auto& entry : juce::RangedDirectoryIterator (folder.getChildFile ({}), false, "*", juce::File::findFiles))
            if (!entry.getFile().getFileName().startsWith ("source"))
                names.add (entry.getFile().getFileName());

        // The names are sorted so that the failure message lists them in a stable order.
        names.sort (false);
        return names;
    }

    TestWavFile::TemporaryFolder folder;
    juce::AudioFormatManager formats;
    juce::TimeSliceThread thread{"Test Background"};
    // Declared last, the exporter is destroyed before the thread and format manager it refers to,
    // even if TearDown is skipped.
    std::unique_ptr<AudioExporter> exporter;
};
} // namespace

namespace
{
// Each case names a destination without its folder, the files already present there, and the name
// the exporter must choose.
struct NamingCase
{
    const char* name;
    const char* destination;
    std::vector<const char*> existing;
    const char* expected;
};

class ExporterNaming : public ExporterTest, public ::testing::WithParamInterface<NamingCase>
{
};
} // namespace

// The pre-existing files hold "theirs". After the export they must hold exactly that, so the
// exporter picked a new name rather than overwriting one.
TEST_P (ExporterNaming, NeverReusesAName)
{
    const auto& c = GetParam();
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 1, 4800));

    for (auto* name : c.existing)
        ASSERT_TRUE (child (name).replaceWithText ("theirs"));

    ASSERT_EQ (run ({request ("source.wav", c.destination)}, wavSettings()), State::Finished);

    ASSERT_EQ (exporter->getOutputFiles().size(), 1u);
    EXPECT_EQ (exporter->getOutputFiles()[0].getFileName(), c.expected);
    auto reader = openWav (child (c.expected));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4800);

    for (auto* name : c.existing)
        EXPECT_EQ (child (name).loadFileAsString(), "theirs");
}

// A taken name gets "2" appended, but a name that already ends in a digit gets "_2" ("REC00001"
// becomes "REC00001_2"). An extension in the destination is replaced by the settings' extension,
// and a leading tilde stays as written.
INSTANTIATE_TEST_SUITE_P (Names,
                          ExporterNaming,
                          ::testing::Values (NamingCase{"free", "take", {}, "take.wav"},
                                             NamingCase{"taken", "take", {"take.wav"}, "take2.wav"},
                                             NamingCase{"endsInDigit", "REC00001", {"REC00001.wav"}, "REC00001_2.wav"},
                                             NamingCase{"extensionReplaced", "take.mp3", {}, "take.wav"},
                                             NamingCase{"tilde", "~take", {}, "~take.wav"},
                                             NamingCase{"tildeTaken", "~take", {"~take.wav"}, "~take2.wav"}),
                          CaseName());

namespace
{
// The source is generated from rate, channels and frames; the export is asked for exportRate and
// bitDepth.
struct WavCase
{
    const char* name;
    double sourceRate;
    int channels;
    int frames;
    double exportRate;
    int bitDepth;
};

class ExporterWav : public ExporterTest, public ::testing::WithParamInterface<WavCase>
{
};
} // namespace

TEST_P (ExporterWav, WritesTheWholeRecordingAtTheChosenRateAndDepth)
{
    const auto& c = GetParam();
    ASSERT_TRUE (writeSource (child ("source.wav"), c.sourceRate, c.channels, c.frames));

    int started = 0;
    // Each Preparing adds 1 and any other state adds 100, so a total of exactly 1 means
    // stateChanged reported Preparing once and reported nothing else during the run.
    exporter->stateChanged.connect ([&] (State s) { started += s == State::Preparing ? 1 : 100; });
    ASSERT_EQ (run ({request ("source.wav", "out")}, wavSettings (c.exportRate, c.bitDepth)), State::Finished);
    EXPECT_EQ (started, 1);
    EXPECT_EQ (exporter->progress.get(), 1.0);

    auto reader = openWav (child ("out.wav"));
    ASSERT_NE (reader, nullptr);
    // The expected length is the floor of frames × exportRate / sourceRate. For monoTo48k, 70001 ×
    // 48000 = 3,360,048,000, divided by 44100 gives 76191.56, so 76191. The product is formed in
    // 64 bits because it exceeds the int range.
    const auto expectedLength =
        (juce::int64) ((std::uint64_t) c.frames * (std::uint64_t) c.exportRate / (std::uint64_t) c.sourceRate);
    EXPECT_EQ (reader->lengthInSamples, expectedLength);
    EXPECT_EQ (reader->sampleRate, c.exportRate);
    EXPECT_EQ ((int) reader->numChannels, c.channels);
    EXPECT_EQ ((int) reader->bitsPerSample, c.bitDepth);
    // A 32-bit export must be float and 24 bits must be integer PCM; the next checks confirm this
    // from the raw header, not from JUCE's reading of it.
    EXPECT_EQ (reader->usesFloatingPointData, c.bitDepth == 32);

    // The walker reads the format tag itself (the sub-format of an extensible header).
    const auto walk = walkRiff (child ("out.wav").getFullPathName().toStdString());
    ASSERT_TRUE (walk.ok);
    const auto* fmt = walk.find ("fmt ");
    ASSERT_NE (fmt, nullptr);
    // The format tag is the first 16 bits of the fmt body. 0xFFFE marks the extensible header,
    // whose sub-format GUID starts at byte 24 and begins with the real tag. 3 is IEEE float and 1
    // is PCM.
    auto tag = readLE16 (fmt->body, 0);

    if (tag == 0xFFFE)
        tag = readLE16 (fmt->body, 24);

    EXPECT_EQ (tag, c.bitDepth == 32 ? 3 : 1);
    EXPECT_EQ (walk.find ("cue "), nullptr); // the source had no markers

    // The tone survives, at its level, in every channel.
    juce::AudioBuffer<float> out ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&out, 0, out.getNumSamples(), 0, true, true);

    for (int ch = 0; ch < c.channels; ++ch)
        EXPECT_NEAR (out.getRMSLevel (ch, out.getNumSamples() / 4, out.getNumSamples() / 2),
                     (ch == 0 ? 0.5f : 0.25f) / std::sqrt (2.0f),
                     0.01f);
}

// The cases cover a plain 24-bit copy, downsampling to float, upsampling a mono source of odd
// length, and a 200000-frame source.
INSTANTIATE_TEST_SUITE_P (Formats,
                          ExporterWav,
                          ::testing::Values (WavCase{"same24", 48000.0, 2, 100000, 48000.0, 24},
                                             WavCase{"to44k1Float", 48000.0, 2, 96000, 44100.0, 32},
                                             WavCase{"monoTo48k", 44100.0, 1, 70001, 48000.0, 24},
                                             WavCase{"longerThanABlock", 48000.0, 1, 200000, 44100.0, 24}),
                          CaseName());

// At the source's own rate and depth, the exported samples must equal the source's bit for bit.
// ASSERT_EQ stops at the first mismatch and names its channel and index.
TEST_F (ExporterTest, SameRate24BitCopiesTheSamplesExactly)
{
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 2, 50000));
    ASSERT_EQ (run ({request ("source.wav", "copy")}, wavSettings()), State::Finished);

    auto in = openWav (child ("source.wav"));
    auto out = openWav (child ("copy.wav"));
    ASSERT_NE (out, nullptr);
    ASSERT_EQ (out->lengthInSamples, in->lengthInSamples);
    juce::AudioBuffer<float> a (2, 50000), b (2, 50000);
    in->read (&a, 0, 50000, 0, true, true);
    out->read (&b, 0, 50000, 0, true, true);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 50000; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
}

TEST_F (ExporterTest, ARangeKeepsTheMarkersOnAndInsideItsEnds)
{
    // At 48 kHz; read at 44.1 kHz these land on 44099, 44100, 50000, 132300 and 132301.
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 2, 200000, {47999, 48000, 54422, 144000, 144002}));
    // 1000 to 3000 ms is source samples 48000 to 144000, which is output samples 44100 to 132300.
    // The markers at 44100, 50000 and 132300 are on or inside those ends, and 44099 and 132301
    // fall outside them.
    ASSERT_EQ (run ({request ("source.wav", "range", 1000, 3000)}, wavSettings (44100.0)), State::Finished);

    auto reader = openWav (child ("range.wav"));
    ASSERT_NE (reader, nullptr);
    // Two seconds at 44.1 kHz is 88200 samples. The kept markers sit at 44100−44100 = 0,
    // 50000−44100 = 5900, and 132300−44100 = 88200, which is one past the last sample and is kept
    // because it lies on the range's end.
    EXPECT_EQ (reader->lengthInSamples, 88200);
    EXPECT_EQ (reader->metadataValues["NumCuePoints"], "3");
    EXPECT_EQ (reader->metadataValues["Cue0Offset"], "0");
    EXPECT_EQ (reader->metadataValues["Cue1Offset"], "5900");
    EXPECT_EQ (reader->metadataValues["Cue2Offset"], "88200");

    const auto walk = walkRiff (child ("range.wav").getFullPathName().toStdString());
    ASSERT_TRUE (walk.ok);
    // The RIFF form size excludes only the 8 bytes of the "RIFF" id and size field, so it must
    // cover every chunk written, the marker chunks included.
    EXPECT_EQ (walk.formSize, walk.fileLength - 8);
    ASSERT_NE (walk.find ("LIST"), nullptr);
    // The LIST chunk holds three sub-chunks, the same number as the kept markers.
    ASSERT_EQ (walk.find ("LIST")->children.size(), 3u);
}

namespace
{
// The expected frame count and the expected bit rate are what a decoder must report, and they can
// differ from what was asked.
struct Mp3Case
{
    const char* name;
    double rate;
    int kbps;
    std::optional<std::int64_t> startMs, endMs;
    int expectedFrames;
    int expectedKbps;
};

class ExporterMp3 : public ExporterTest, public ::testing::WithParamInterface<Mp3Case>
{
};
} // namespace

TEST_P (ExporterMp3, DecodesGaplesslyAtTheChosenRates)
{
    const auto& c = GetParam();
    // The source is 3 s of stereo at 48 kHz with one marker at 1 s, which the MP3 must not carry.
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 2, 144000, {48000}));
    ASSERT_EQ (run ({request ("source.wav", "take", c.startMs, c.endMs)}, mp3Settings (c.rate, c.kbps)),
               State::Finished);

    const auto file = child ("take.mp3");
    const auto probe = ExternalDecoders::probe (file);
    ASSERT_TRUE (probe.ok);
    // The probe reports bits per second, so the case's kbps is scaled by 1000.
    EXPECT_EQ (probe.bitRate, c.expectedKbps * 1000);
    EXPECT_EQ (probe.sampleRate, (int) c.rate);
    EXPECT_EQ (probe.channels, 2);

    const auto decoded = ExternalDecoders::decodeMp3 (file);
    ASSERT_TRUE (decoded.ok);
    // A gapless decode gives exactly the range's duration at the export rate: 3 s at 44.1 kHz is
    // 132300 frames, 500 to 2500 ms is 88200, and 0 to 1000 ms at 48 kHz is 48000.
    EXPECT_EQ (decoded.samples.getNumSamples(), c.expectedFrames);

    // MP3 files get no markers.
    EXPECT_FALSE (file.loadFileAsString().contains ("cue "));
}

// unknownRateIs128 asks for 100 kbps, which is not among the encoder's rates, and expects a file
// at 128 kbps.
INSTANTIATE_TEST_SUITE_P (Rates,
                          ExporterMp3,
                          ::testing::Values (Mp3Case{"whole48k320", 48000.0, 320, {}, {}, 144000, 320},
                                             Mp3Case{"whole44k128", 44100.0, 128, {}, {}, 132300, 128},
                                             Mp3Case{"range44k192", 44100.0, 192, 500, 2500, 88200, 192},
                                             Mp3Case{"unknownRateIs128", 48000.0, 100, {}, {}, 144000, 128},
                                             Mp3Case{"at256", 48000.0, 256, {}, 1000, 48000, 256}),
                          CaseName());

// Two sources of different lengths are exported, so the lengths read inside the finished handler
// show, in request order, that both files were complete and closed when it ran.
TEST_F (ExporterTest, FinishedComesAfterEveryFileIsClosed)
{
    ASSERT_TRUE (writeSource (child ("source1.wav"), 48000.0, 2, 150000));
    ASSERT_TRUE (writeSource (child ("source2.wav"), 48000.0, 1, 70000));
    exporter->settings.set (wavSettings());

    std::vector<juce::int64> lengthsSeen;
    double progressAtFinish = -1.0;
    bool done = false;
    exporter->finished.connect (
        [&] (State s)
        {
            EXPECT_EQ (s, State::Finished);
            // Progress is read inside the handler, so it must already count every sample before
            // finished fires, not only afterwards.
            progressAtFinish = exporter->progress.get();

            for (auto& file : exporter->getOutputFiles())
                if (auto reader = openWav (file))
                    lengthsSeen.push_back (reader->lengthInSamples);

            done = true;
        });

    exporter->start ({request ("source1.wav", "one"), request ("source2.wav", "two")});
    ASSERT_TRUE (MessagePump::runUntil ([&] { return done; }, 30000));
    EXPECT_EQ (lengthsSeen, (std::vector<juce::int64>{150000, 70000}));
    EXPECT_NEAR (progressAtFinish, 1.0, 1e-9); // every sample counted before the end
    EXPECT_EQ (exporter->progress.get(), 1.0);
    // Once finished has been reported, the exporter is back at Idle.
    EXPECT_EQ (exporter->getState(), State::Idle);
}

TEST_F (ExporterTest, CancelRemovesEveryFileOfTheExport)
{
    // Each source is 60 s long, so the export is still rendering when progress first lies strictly
    // between 0 and 1.
    ASSERT_TRUE (writeSource (child ("source1.wav"), 48000.0, 2, 48000 * 60));
    ASSERT_TRUE (writeSource (child ("source2.wav"), 48000.0, 2, 48000 * 60));
    exporter->settings.set (wavSettings());

    std::optional<State> result;
    exporter->finished.connect ([&] (State s) { result = s; });
    exporter->progress.changed.connect (
        [&] (double p)
        {
            // The flag is set from within a progress report, as a cancel button would set it
            // between two slices.
            if (p > 0.0 && p < 1.0)
                exporter->cancelRequested = true; // the user presses cancel while it renders
        });

    exporter->start ({request ("source1.wav", "one"), request ("source2.wav", "two")});
    ASSERT_TRUE (MessagePump::runUntil ([&] { return result.has_value(); }, 30000));
    EXPECT_EQ (*result, State::Cancelled);
    // Cancelling removes every output, including the second, which may not have been started yet.
    EXPECT_TRUE (listOutputs().isEmpty()) << listOutputs().joinIntoString (", ");
}

TEST_F (ExporterTest, ACancelBeforeTheFirstSliceCreatesNothingThatStays)
{
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 1, 48000));
    exporter->settings.set (wavSettings());
    std::optional<State> result;
    exporter->finished.connect ([&] (State s) { result = s; });
    {
        ThreadHolder holder (thread); // the first slice comes after the cancel
        exporter->start ({request ("source.wav", "one")});
        // The output file already exists when start returns, before any slice has run, so the
        // cancel must remove a file the exporter created itself.
        EXPECT_TRUE (child ("one.wav").existsAsFile());
        exporter->cancelRequested = true;
    }

    ASSERT_TRUE (MessagePump::runUntil ([&] { return result.has_value(); }, 30000));
    EXPECT_EQ (*result, State::Cancelled);
    EXPECT_TRUE (listOutputs().isEmpty());
}

namespace
{
// Holds the background thread in one of its turns once the exporter has reached a state, until
// released: the moment between two of the exporter's slices becomes as long as a test needs.
class StateGate : public juce::TimeSliceClient
{
public:
    // The gate becomes a client of the same thread as the exporter, so its turns alternate with
    // the exporter's slices.
    StateGate (juce::TimeSliceThread& t, const AudioExporter& e, State s) : thread (t), exporter (e), awaited (s)
    {
        thread.addTimeSliceClient (this);
    }

    ~StateGate() override
    {
        // release is signalled first so that a held turn returns; removing the client waits for a
        // running turn to end.
        release.signal();
        thread.removeTimeSliceClient (this);
    }

    bool isHeld() const { return held; }
    void open() { release.signal(); }

private:
    // Until the exporter reaches the awaited state the gate asks to be called again at once. Once
    // the state is reached it blocks the thread, and the exporter with it, until open is called.
    int useTimeSlice() override
    {
        if (exporter.getState() != awaited)
            return 0;

        held = true;
        // The wait is bounded at 30 s so that a test which never opens the gate cannot stall the
        // thread for good.
        release.wait (30000);
        // A negative return takes the gate off the thread's client list, so it holds the thread at
        // most once.
        return -1;
    }

    juce::TimeSliceThread& thread;
    const AudioExporter& exporter;
    const State awaited;
    // held is written on the background thread and read on the message thread, hence the atomic.
    std::atomic<bool> held{false};
    juce::WaitableEvent release;
};
} // namespace

TEST_F (ExporterTest, ACancelAfterTheExportEndedIsNoCancel)
{
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 1, 48000));
    exporter->settings.set (wavSettings());
    std::optional<State> result;
    exporter->finished.connect ([&] (State s) { result = s; });
    bool caught = false;

    // The gate takes its turn between two of the exporter's slices nearly always; when it misses
    // the moment, the export ends unheld and the next one tries again.
    for (int attempt = 0; attempt < 20 && !caught; ++attempt)
    {
        // The result of a missed attempt is cleared so that the wait below sees only this
        // attempt's report.
        result.reset();
        // The gate is built inside the loop, so each attempt gets a fresh one, and the destructor
        // releases and removes it at the end of the iteration.
        StateGate gate (thread, *exporter, State::Finished);
        exporter->start ({request ("source.wav", "take")});
        ASSERT_TRUE (MessagePump::runUntil ([&] { return gate.isHeld() || result.has_value(); }, 30000));

        if (gate.isHeld())
        {
            // Every file is complete; the exporter has not yet reported it.
            caught = true;
            exporter->cancelRequested = true;
            gate.open();
            ASSERT_TRUE (MessagePump::runUntil ([&] { return result.has_value(); }, 30000));
            // A cancel that arrives after every file is complete does not undo the export: the
            // report stays Finished and the file stays.
            EXPECT_EQ (*result, State::Finished);
            EXPECT_TRUE (exporter->getOutputFiles().at (0).existsAsFile());
        }
    }

    EXPECT_TRUE (caught);
}

namespace
{
// Each case makes a single request invalid by its source, its destination, its range or the
// settings.
struct FailCase
{
    const char* name;
    const char* source;
    const char* destination;
    std::optional<std::int64_t> startMs, endMs;
    ExportSettings settings;
};

class ExporterFails : public ExporterTest, public ::testing::WithParamInterface<FailCase>
{
};
} // namespace

TEST_P (ExporterFails, AndLeavesNoFile)
{
    const auto& c = GetParam();
    // At 48 kHz the 96000 frames last 2 s, which the range cases are measured against.
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 2, 96000)); // 2 seconds
    ASSERT_TRUE (child ("source-text.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (writeSource (child ("source-other.wav"), 48000.0, 1, 4800));

    // A good request beside the bad one: its file goes too.
    const auto state =
        run ({request ("source-other.wav", "good"), request (c.source, c.destination, c.startMs, c.endMs)}, c.settings);
    // The good request comes first, so its file may already be written when the bad one fails.
    EXPECT_EQ (state, State::Failed);
    EXPECT_TRUE (listOutputs().isEmpty()) << listOutputs().joinIntoString (", ");
}

// The cases: a start after or at its end is refused, as is a start at 5 s on a 2 s source. So are
// a destination in a folder that does not exist, an unknown or empty extension, a rate of 0 and a
// WAV depth of 12.
INSTANTIATE_TEST_SUITE_P (
    Requests,
    ExporterFails,
    ::testing::Values (FailCase{"missingSource", "source-missing.wav", "out", {}, {}, wavSettings()},
                       FailCase{"sourceNotAudio", "source-text.wav", "out", {}, {}, wavSettings()},
                       FailCase{"startAfterEnd", "source.wav", "out", 1500, 500, wavSettings()},
                       FailCase{"startAtEnd", "source.wav", "out", 500, 500, wavSettings()},
                       FailCase{"startBeyondRecording", "source.wav", "out", 5000, {}, wavSettings()},
                       FailCase{"missingFolder", "source.wav", "missing/out", {}, {}, wavSettings()},
                       FailCase{
                           "unknownExtension", "source.wav", "out", {}, {}, ExportSettings{".xyz", 48000.0, 0, 24}},
                       FailCase{"noExtension", "source.wav", "out", {}, {}, ExportSettings{{}, 48000.0, 0, 24}},
                       FailCase{"rateZero", "source.wav", "out", {}, {}, wavSettings (0.0)},
                       FailCase{"wavDepthRefused", "source.wav", "out", {}, {}, wavSettings (48000.0, 12)}),
    CaseName());

namespace
{
class ExporterDamaged : public ExporterTest, public ::testing::WithParamInterface<const char*>
{
};
} // namespace

// Recordings damaged in ways that once made the program write outside its buffers: each exports
// as what its pages hold, or fails and leaves nothing behind. The one whose header claims a rate
// of 2,683,419,520 Hz is refused.
TEST_P (ExporterDamaged, ExportsWhatItsPagesHoldOrFailsCleanly)
{
    const juce::String name (GetParam());
    const auto damaged = juce::File (ZC_TEST_SOURCE_DIR).getChildFile ("data/damaged-recordings").getChildFile (name);
    // The damaged file is copied under a name that starts with "source", so listOutputs does not
    // count it as an output.
    ASSERT_TRUE (damaged.copyFileTo (child ("source.UGG")));

    const auto state = run ({request ("source.UGG", "take")}, wavSettings (44100.0));

    // damaged-05 must fail. The checks below still apply to it, so it must also leave nothing
    // behind.
    if (name == "damaged-05.UGG")
    {
        EXPECT_EQ (state, State::Failed);
    }

    // Every other file may go either way, but a success must yield a readable WAV with samples,
    // and a failure must remove everything.
    if (state == State::Finished)
    {
        auto reader = openWav (child ("take.wav"));
        ASSERT_NE (reader, nullptr);
        EXPECT_GT (reader->lengthInSamples, 0);
    }
    else
    {
        EXPECT_EQ (state, State::Failed);
        EXPECT_TRUE (listOutputs().isEmpty()) << listOutputs().joinIntoString (", ");
    }
}

INSTANTIATE_TEST_SUITE_P (
    Recordings,
    ExporterDamaged,
    ::testing::Values ("damaged-01.UGG", "damaged-02.UGG", "damaged-03.UGG", "damaged-04.UGG", "damaged-05.UGG"),
    [] (const auto& info)
    { return juce::String (info.param).upToFirstOccurrenceOf (".", false, false).replace ("-", "").toStdString(); });

TEST_F (ExporterTest, AnEndBeyondTheRecordingIsClamped)
{
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 1, 96000));
    // The range 1500 to 60000 ms on a 2 s source starts at sample 72000 and has its end clamped to
    // sample 96000, giving 24000 samples.
    ASSERT_EQ (run ({request ("source.wav", "out", 1500, 60000)}, wavSettings()), State::Finished);
    auto reader = openWav (child ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 96000 - 72000);
}

TEST_F (ExporterTest, AFullDiskEndsAsFailed)
{
    // At 24 bits the output would need about 2.9 MB, well past the 1 MiB limit, so the write fails
    // partway through.
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 2, 480000)); // 10 s, 2.9 MB at 24 bits

    State state;
    {
        // The limit lives in its own scope so it is lifted before the checks below and TearDown
        // run.
        FileSizeLimit limit (1024 * 1024);
        ASSERT_TRUE (limit.isActive());
        state = run ({request ("source.wav", "full")}, wavSettings());
    }

    EXPECT_EQ (state, State::Failed);
    EXPECT_TRUE (listOutputs().isEmpty());
}

TEST_F (ExporterTest, AnExportCutShortByShutdownLeavesNoFile)
{
    ASSERT_TRUE (writeSource (child ("source.wav"), 48000.0, 2, 48000 * 60));
    exporter->settings.set (wavSettings());
    bool rendering = false;
    // rendering turns true with the first progress above 0, so the exporter is destroyed in the
    // middle of a 60 s render.
    exporter->progress.changed.connect ([&] (double p) { rendering = p > 0.0; });
    exporter->start ({request ("source.wav", "one")});
    ASSERT_TRUE (MessagePump::runUntil ([&] { return rendering; }, 30000));

    // Destroying the exporter while it renders must remove the partial file.
    exporter.reset();
    EXPECT_TRUE (listOutputs().isEmpty());
}

TEST_F (ExporterTest, ARecordingTakesItsMarkersFromItsCompanionFile)
{
    // The drive's folder holds "REC" too: only the file name maps to the companion's.
    const auto drive = child ("REC drive");
    ASSERT_TRUE (drive.createDirectory());
    const auto recording = drive.getChildFile ("REC00007.UGG");
    ASSERT_TRUE (
        UggFileWriter::write (recording, UggFileWriter::makeCodec (UggTestData::makeSine (120000, 1000.0, 0.5), {})));

    // Records 1, 2 and 3 mark the recording at 46080, 95232 and 141312 (48 kHz, beyond its end).
    EggFileWriter companion;
    companion.addPeaks (std::vector<std::uint8_t> (39, 0x40));
    companion.addRecords ({EggFileWriter::marker, EggFileWriter::marker, EggFileWriter::marker});
    ASSERT_TRUE (companion.writeTo (drive.getChildFile ("PEA00007.EGG")));

    // Both ends are 48 kHz samples: 900 ms is sample 43200 and 2400 ms is sample 115200, inside
    // the 120000-sample recording.
    const ExportRequest range{recording.getFullPathName(), child ("REC00007").getFullPathName(), 900, 2400};
    ASSERT_EQ (run ({range}, wavSettings()), State::Finished);

    auto reader = openWav (child ("REC00007.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->lengthInSamples, 72000); // 43200 to 115200
    EXPECT_EQ (reader->metadataValues["NumCuePoints"], "2");
    // The markers are relative to the range's start: 46080−43200 = 2880 and 95232−43200 = 52032.
    // The marker at 141312 lies beyond the range and is dropped, which leaves a count of 2.
    EXPECT_EQ (reader->metadataValues["Cue0Offset"], "2880");
    EXPECT_EQ (reader->metadataValues["Cue1Offset"], "52032");

    // The tone comes through: the second half of the range against the recording read straight through.
    std::unique_ptr<juce::AudioFormatReader> source (formats.createReaderFor (recording));
    ASSERT_NE (source, nullptr);
    juce::AudioBuffer<float> whole (1, 120000), out (1, 72000);
    source->read (&whole, 0, 120000, 0, true, false);
    reader->read (&out, 0, 72000, 0, true, false);
    // Output sample 36000 is recording sample 43200 + 36000 = 79200, so both windows cover the
    // same 36000 samples of tone.
    EXPECT_NEAR (out.getRMSLevel (0, 36000, 36000), whole.getRMSLevel (0, 79200, 36000), 0.02f);

    // The same recording as MP3 gets no markers but every sample.
    ASSERT_EQ (run ({range}, mp3Settings (44100.0, 320)), State::Finished);
    const auto decoded = ExternalDecoders::decodeMp3 (child ("REC00007.mp3"));
    ASSERT_TRUE (decoded.ok);
    // The same 1.5 s range at 44.1 kHz decodes to 66150 samples.
    EXPECT_EQ (decoded.samples.getNumSamples(), 66150);
}

TEST_F (ExporterTest, AReadErrorEndsTheExportAsFailed)
{
    SyntheticAudioFormat::Description description;
    description.length = 48000 * 10;
    description.numChannels = 2;
    // The synthetic source reports a read failure from sample 240000, halfway through its 10 s.
    description.failFrom = 48000 * 5;
    ASSERT_TRUE (SyntheticAudioFormat::write (child ("source.synth"), description));
    ASSERT_TRUE (writeSource (child ("source-good.wav"), 48000.0, 1, 4800));

    EXPECT_EQ (run ({request ("source-good.wav", "good"), request ("source.synth", "bad")}, wavSettings()),
               State::Failed);
    // The good export before the failing one must be removed as well.
    EXPECT_TRUE (listOutputs().isEmpty()) << listOutputs().joinIntoString (", ");
}

namespace
{
// Each case gives a source length and the source and export rates.
struct LengthCase
{
    juce::int64 length;
    double sourceRate, exportRate;
};

class ExporterLengths : public ExporterTest, public ::testing::WithParamInterface<LengthCase>
{
};
} // namespace

TEST_P (ExporterLengths, EveryDeliveredSampleAndNoMore)
{
    const auto& c = GetParam();
    SyntheticAudioFormat::Description description;
    description.sampleRate = c.sourceRate;
    description.length = c.length;
    // The source's content comes from the synthetic format; here only its length matters.
    description.halfPeriod = 24;
    ASSERT_TRUE (SyntheticAudioFormat::write (child ("source.synth"), description));

    ASSERT_EQ (run ({request ("source.synth", "out")}, wavSettings (c.exportRate)), State::Finished);
    auto reader = openWav (child ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples,
               (juce::int64) ((std::uint64_t) c.length * (std::uint64_t) c.exportRate / (std::uint64_t) c.sourceRate));
}

INSTANTIATE_TEST_SUITE_P (Lengths,
                          ExporterLengths,
                          ::testing::Values (LengthCase{1000, 48000.0, 44100.0},
                                             LengthCase{2229 * 10, 48000.0, 44100.0},
                                             LengthCase{65536 * 2, 48000.0, 44100.0},
                                             LengthCase{71332 * 3, 48000.0, 44100.0},
                                             LengthCase{131072 * 2 + 1, 48000.0, 44100.0},
                                             LengthCase{1, 44100.0, 48000.0},
                                             LengthCase{60211 * 4, 44100.0, 48000.0},
                                             LengthCase{65536 * 3, 48000.0, 48000.0}),
                          [] (const auto& info)
                          {
                              // The name spells out the case, as in "1000at48000to44100".
                              return std::to_string (info.param.length) + "at" +
                                     std::to_string ((int) info.param.sourceRate) + "to" +
                                     std::to_string ((int) info.param.exportRate);
                          });

namespace
{
// Every 24-bit step a test must see (both ends of the range, the steps around half scale) and
// random steps over the whole range, as 32-bit words (the step times 256), channels interleaved.
std::vector<std::int32_t> makeFullScaleWords (int numChannels, int numFrames)
{
    // Both 24-bit extremes, their neighbours, the steps around ±half scale, and zero and ±1 come
    // first, so any length of at least 11 samples contains them.
    std::vector<std::int32_t> steps{
        -8388608, 8388607, -8388607, 8388606, 4194304, 4194303, -4194304, -4194305, 0, 1, -1};
    // A fixed seed makes the random steps the same on every run, so a failure repeats.
    juce::Random random (24);

    while ((int) steps.size() < numChannels * numFrames)
        steps.push_back ((std::int32_t) (random.nextInt64() % 8388608) - (random.nextBool() ? 1 : 0));

    for (auto& step : steps)
        step = (std::int32_t) ((std::uint32_t) step << 8);

    return steps;
}

// The two sources are a 24-bit stereo WAV, and a mono recording stored uncompressed.
enum class LosslessSource
{
    wav24Stereo,
    uncompressedRecording
};

struct LosslessCase
{
    const char* name;
    LosslessSource source;
};

// gtest prints the case by its name instead of its bytes.
void PrintTo (const LosslessCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExporterLossless : public ExporterTest, public ::testing::WithParamInterface<LosslessCase>
{
protected:
    // Writes the words as the case's source; answers its file name.
    juce::String writeWords (const std::vector<std::int32_t>& words, int numChannels)
    {
        // The words are interleaved, so there are size / channels frames.
        const auto numFrames = (int) words.size() / numChannels;

        if (GetParam().source == LosslessSource::uncompressedRecording)
        {
            UggFileWriter::Options options;
            options.header = UggFileWriter::Header::pcmLongTag;
            EXPECT_TRUE (UggFileWriter::write (child ("REC00001.UGG"), UggFileWriter::makePcm (words, options)));
            return "REC00001.UGG";
        }

        // JUCE's writer keeps integer samples as they are.
        std::vector<std::vector<int>> channels ((size_t) numChannels, std::vector<int> ((size_t) numFrames));
        std::vector<const int*> rows;

        for (int c = 0; c < numChannels; ++c)
        {
            for (int i = 0; i < numFrames; ++i)
                channels[(size_t) c][(size_t) i] = words[(size_t) (i * numChannels + c)];

            rows.push_back (channels[(size_t) c].data());
        }

        // JUCE's integer write takes a null-terminated list of channel pointers.
        rows.push_back (nullptr);
        // Written at 24 bits, the words lose only their low byte, which makeFullScaleWords leaves
        // at zero.
        auto writer = makeWavWriter (child ("source.wav"), 48000.0, numChannels, 24, {});
        EXPECT_TRUE (writer != nullptr && writer->write (rows.data(), numFrames));
        return "source.wav";
    }
};
} // namespace

TEST_P (ExporterLossless, At24BitsAndItsOwnRateEverySampleIsKept)
{
    const auto numChannels = GetParam().source == LosslessSource::wav24Stereo ? 2 : 1;
    // The source spans 30 whole pages of the recording format's PCM samples.
    const auto words = makeFullScaleWords (numChannels, UggFileWriter::pcmSamplesPerPage * 30);
    const auto source = writeWords (words, numChannels);

    if (source.endsWith (".wav"))
    {
        // SoX reads the source back independently, so a mismatch later cannot come from the
        // fixture.
        ASSERT_EQ (ExternalDecoders::readWordsWithSox (child (source)), words); // the fixture holds them
    }

    ASSERT_EQ (run ({request (source, "copy")}, wavSettings (48000.0, 24)), State::Finished);

    const auto exported = ExternalDecoders::readWordsWithSox (child ("copy.wav"));
    ASSERT_TRUE (exported.has_value());
    ASSERT_EQ (exported->size(), words.size());
    // Counted rather than asserted one by one: the share of changed samples says what went wrong.
    size_t changed = 0, first = 0;

    // The scan runs backwards so that `first` ends at the lowest index that changed.
    for (size_t i = words.size(); i-- > 0;)
        if ((*exported)[i] != words[i])
        {
            ++changed;
            first = i;
        }

    // Dividing by 256 shows the samples as 24-bit steps.
    EXPECT_EQ (changed, 0u) << "of " << words.size() << "; the first is sample " << first << ", "
                            << (*exported)[first] / 256 << " instead of " << words[first] / 256;
}

INSTANTIATE_TEST_SUITE_P (Sources,
                          ExporterLossless,
                          ::testing::Values (LosslessCase{"wav24Stereo", LosslessSource::wav24Stereo},
                                             LosslessCase{"uncompressedRecording",
                                                          LosslessSource::uncompressedRecording}),
                          CaseName());

TEST_F (ExporterTest, ACompressedRecordingExportsItsDecodedSamples)
{
    // Short enough for the reader to keep every decoded page: the exporter's rewind to the start
    // reads them again without decoding them again, so the dither's noise runs on unbroken
    // from its seed as when the words were made.
    const auto recording = UggFileWriter::makeCodec (UggTestData::makeSine (10000, 1000.0, 0.7), {});
    ASSERT_TRUE (UggFileWriter::write (child ("REC00002.UGG"), recording));
    const auto& decoded = recording.expected; // 32-bit words

    // As 32-bit floats: the decoded samples exactly, at the readers' scale.
    zelk::uggNoiseRegister() = zelk::uggNoiseSeed;
    ASSERT_EQ (run ({request ("REC00002.UGG", "float")}, wavSettings (48000.0, 32)), State::Finished);
    auto floats = openWav (child ("float.wav"));
    ASSERT_NE (floats, nullptr);
    const auto length = (int) floats->lengthInSamples;
    // The export must hold most of the 10000 samples and no more than the decoder produced.
    ASSERT_GT (length, 9000);
    ASSERT_LE ((size_t) length, decoded.size());
    juce::AudioBuffer<float> exported (1, length);
    floats->read (&exported, 0, length, 0, true, false);

    for (int i = 0; i < length; ++i)
        ASSERT_EQ (exported.getSample (0, i), std::ldexp ((float) decoded[(size_t) i], -31)) << "sample " << i;

    // At 24 bits: each decoded sample's nearest step, up to the float's rounding of the sample
    // (at most a quarter step); dropping the bits below the depth would miss by up to a step.
    zelk::uggNoiseRegister() = zelk::uggNoiseSeed;
    ASSERT_EQ (run ({request ("REC00002.UGG", "pcm")}, wavSettings (48000.0, 24)), State::Finished);
    const auto words = ExternalDecoders::readWordsWithSox (child ("pcm.wav"));
    ASSERT_TRUE (words.has_value());
    ASSERT_EQ (words->size(), (size_t) length);
    std::int64_t worst = 0;

    for (size_t i = 0; i < words->size(); ++i)
        worst = std::max (worst, std::abs ((std::int64_t) (*words)[i] - decoded[i]));

    // One 24-bit step is 256 in a 32-bit word. Rounding to the nearest step misses by up to 128,
    // and the float's rounding adds at most a quarter step, 64; truncation could miss by up to
    // 255.
    EXPECT_LE (worst, 128 + 64);
}

namespace
{
enum class TestSignal
{
    impulses,
    tone
};

// The case picks a signal and the rate pair to resample between.
struct ResampleCase
{
    const char* name;
    TestSignal signal;
    double sourceRate, exportRate;
};

void PrintTo (const ResampleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExporterResampling : public ExporterTest, public ::testing::WithParamInterface<ResampleCase>
{
protected:
    // Half a second: a 1 kHz tone at half scale that starts at its peak, or two impulses, the
    // first a tenth of a second in (a whole output sample at either rate), the second between
    // output samples.
    static juce::AudioBuffer<float> makeSignal (const ResampleCase& c)
    {
        // At 48 kHz this is 24000 samples, with the first impulse at 4800 and the second at 9601.
        // At 44.1 kHz 4800 maps to exactly 4410, while 9601 maps to 8820.9, between output
        // samples.
        const auto length = (int) c.sourceRate / 2, tenth = (int) c.sourceRate / 10;
        juce::AudioBuffer<float> samples (1, length);
        samples.clear();

        if (c.signal == TestSignal::impulses)
        {
            // The impulses are 0.8 and −0.6, so the positive one is the buffer's maximum, which
            // the test looks for.
            samples.setSample (0, tenth, 0.8f);
            samples.setSample (0, 2 * tenth + 1, -0.6f);
        }
        else
        {
            for (int i = 0; i < length; ++i)
                samples.setSample (
                    0, i, (float) (0.5 * std::cos (juce::MathConstants<double>::twoPi * 1000.0 * i / c.sourceRate)));
        }

        return samples;
    }

    // The lag, within a few samples, at which the export best matches the reference.
    static int findBestLag (const juce::AudioBuffer<float>& exported, const juce::AudioBuffer<float>& reference)
    {
        // The lags range over −8 to 8, and the sums skip 32 samples at each end so that i + lag
        // stays inside both buffers and the edges, where resamplers differ, do not count.
        const auto length = std::min (exported.getNumSamples(), reference.getNumSamples());
        int best = 0;
        double bestSum = -1.0e30;

        for (int lag = -8; lag <= 8; ++lag)
        {
            double sum = 0.0;

            for (int i = 32; i < length - 32; ++i)
                sum += (double) exported.getSample (0, i + lag) * reference.getSample (0, i);

            // The lag with the largest correlation sum is kept; on a tie the earlier, more
            // negative lag stays.
            if (sum > bestSum)
            {
                bestSum = sum;
                best = lag;
            }
        }

        return best;
    }
};
} // namespace

TEST_P (ExporterResampling, IsOnTimeWithAnIndependentResampler)
{
    const auto& c = GetParam();
    ASSERT_TRUE (TestWavFile::write (child ("source.wav"), makeSignal (c), c.sourceRate));
    ASSERT_EQ (run ({request ("source.wav", "out")}, wavSettings (c.exportRate, 32)), State::Finished);

    auto reader = openWav (child ("out.wav"));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> exported (1, (int) reader->lengthInSamples);
    reader->read (&exported, 0, exported.getNumSamples(), 0, true, false);
    const auto sox = ExternalDecoders::resampleWithSox (child ("source.wav"), c.exportRate);
    ASSERT_TRUE (sox.ok);

    // A lag of 0 against SoX's resampling of the same file means the export neither leads nor
    // trails.
    EXPECT_EQ (findBestLag (exported, sox.samples), 0);

    // This is the first impulse's output position: 4410 at 44.1 kHz and 4800 at 48 kHz.
    const auto tenth = (int) c.exportRate / 10;

    if (c.signal == TestSignal::impulses)
    {
        // The first impulse lands on its own output sample, whole.
        EXPECT_EQ (exported.findMinMax (0, 0, exported.getNumSamples()).getEnd(), exported.getSample (0, tenth));
        EXPECT_NEAR (exported.getSample (0, tenth), 0.8f, 1.0e-6f);
    }
    else
    {
        // The tone starts at its peak, not with a ramp from silence.
        EXPECT_NEAR (exported.getSample (0, 0), 0.5f, 1.0e-6f);

        for (int k = 1; k < 8; ++k)
            EXPECT_NEAR (exported.getSample (0, k),
                         0.5 * std::cos (juce::MathConstants<double>::twoPi * 1000.0 * k / c.exportRate),
                         0.03)
                << "sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P (Signals,
                          ExporterResampling,
                          ::testing::Values (ResampleCase{"impulsesDown", TestSignal::impulses, 48000.0, 44100.0},
                                             ResampleCase{"impulsesUp", TestSignal::impulses, 44100.0, 48000.0},
                                             ResampleCase{"toneDown", TestSignal::tone, 48000.0, 44100.0},
                                             ResampleCase{"toneUp", TestSignal::tone, 44100.0, 48000.0}),
                          CaseName());

namespace
{
// startMs and endMs choose the range, and cues are the offsets expected in the export, in order.
struct CueCase
{
    const char* name;
    std::optional<std::int64_t> startMs, endMs;
    std::vector<int> cues; // in the export
};

void PrintTo (const CueCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExporterCues : public ExporterTest, public ::testing::WithParamInterface<CueCase>
{
};
} // namespace

TEST_P (ExporterCues, LandOnTheAudioTheyMark)
{
    // Clicks at 48 kHz, each marked, on whole output samples at 44.1 kHz: 44247, 49980, 88200, 132153.
    const std::vector<std::uint32_t> clicks{48160, 54400, 96000, 143840};
    juce::AudioBuffer<float> source (1, 200000);
    source.clear();

    for (auto click : clicks)
        source.setSample (0, (int) click, 0.9f);

    // The source is written as 32-bit float, so each click keeps its 0.9 exactly.
    ASSERT_TRUE (writeSource (child ("source.wav"), source, 48000.0, clicks, 32));
    const auto& c = GetParam();
    ASSERT_EQ (run ({request ("source.wav", "out", c.startMs, c.endMs)}, wavSettings (44100.0, 32)), State::Finished);

    auto reader = openWav (child ("out.wav"));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> exported (1, (int) reader->lengthInSamples);
    reader->read (&exported, 0, exported.getNumSamples(), 0, true, false);
    // The count of cue points must match before the offsets are compared one by one.
    ASSERT_EQ (reader->metadataValues["NumCuePoints"], juce::String ((int) c.cues.size()));

    for (size_t i = 0; i < c.cues.size(); ++i)
    {
        const auto cue = reader->metadataValues["Cue" + juce::String ((int) i) + "Offset"].getIntValue();
        ASSERT_EQ (cue, c.cues[i]);
        // The sample at each cue must be the click's 0.9, to within 1e-5.
        EXPECT_NEAR (exported.getSample (0, cue), 0.9f, 1.0e-5f) << "cue " << cue;
        // The 61-sample window centred on the cue must peak at the cue itself, so the marker sits
        // on the click and not beside it.
        EXPECT_EQ (exported.findMinMax (0, cue - 30, 61).getEnd(), exported.getSample (0, cue)) << "cue " << cue;
    }
}

// With the range starting at 1001 ms, 44144 is output sample 0, so the cues become 44247−44144 =
// 103, 49980−44144 = 5836, 88200−44144 = 44056 and 132153−44144 = 88009. The end at 3000 ms,
// output sample 132300, keeps all four.
INSTANTIATE_TEST_SUITE_P (Ranges,
                          ExporterCues,
                          ::testing::Values (CueCase{"whole", {}, {}, {44247, 49980, 88200, 132153}},
                                             // starts at 44144, between file samples 48047 and 48048
                                             CueCase{"rangeBetweenFileSamples", 1001, 3000, {103, 5836, 44056, 88009}}),
                          CaseName());
