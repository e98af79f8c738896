#include "ui/waveform/WaveformThumbnail.h"

#include "ui/waveform/StoppableFileInputStream.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr int retryIntervalMs = 20;
} // namespace

WaveformThumbnail::WaveformThumbnail (juce::AudioFormatManager& formats, std::unique_ptr<std::vector<LevelPoint>> table)
    : juce::Thread ("WaveformThumbnail"), formatManager (formats), levelTable (std::move (table))
{
    setOpaque (true);

    for (int i = 0; i < 3; ++i)
        blocks.push_back (std::make_unique<PeakBlock>());

    file.changed.connect ([this] (juce::String) { loadSource(); });
    sampleRate.changed.connect (
        [this] (double)
        {
            scaleToOutputRate();
            reset();
        });
    playHeadX.changed.connect ([this] (int) { repaint(); });
    viewStart.changed.connect (
        [this] (std::uint64_t)
        {
            repaint();
            update();
        });
    pixelsPerMs.changed.connect ([this] (double) { reset(); });
}

WaveformThumbnail::~WaveformThumbnail()
{
    stopWorker();
    stopTimer (resetTimer);
}

std::vector<WaveformThumbnail::BlockState> WaveformThumbnail::getBlocks() const
{
    const std::lock_guard<std::mutex> lock (blockLock);
    std::vector<BlockState> states;

    for (const auto& block : blocks)
        states.push_back ({block->start, block->position, block->done, block->values});

    return states;
}

void WaveformThumbnail::stopWorker()
{
    // Without a time limit, after which the framework would kill the thread wherever it is (with the reader half
    // made, or going on after the thumbnail is gone): an opening stops at its next read, a pass at its next column.
    stopThread (-1);
}

void WaveformThumbnail::loadSource()
{
    stopWorker();
    const auto loading = ++generation;
    sourceReady = false;

    {
        const std::lock_guard<std::mutex> lock (blockLock);
        reader.reset();
        fileToOutputRatio = 1.0;
        lengthInSamples = 0;
    }

    const juce::File source (file.get());

    if (file.get().isEmpty() || !source.existsAsFile() ||
        formatManager.findFormatForFileExtension (source.getFileExtension()) == nullptr)
        return;

    // Opening parses the whole file (every peak and marker of a long recording): the worker does it.
    sourceFile = source;
    sourceGeneration = loading;
    startThread();
}

bool WaveformThumbnail::openSource()
{
    // The parse reads through a stream that ends as soon as the worker is asked to stop.
    auto stream = std::make_unique<StoppableFileInputStream> (sourceFile, [this] { return threadShouldExit(); });

    if (stream->failedToOpen())
        return false;

    auto* format = formatManager.findFormatForFileExtension (sourceFile.getFileExtension());

    if (format == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatReader> made (format->createReaderFor (stream.get(), false));

    if (made == nullptr)
        return false;

    stream.release(); // the reader owns it now

    // A parse cut short describes only part of the file; this load is over anyway.
    if (threadShouldExit())
        return false;

    {
        const std::lock_guard<std::mutex> lock (blockLock);
        reader = std::move (made);
    }

    // Tagged with the load it belongs to: by the time it arrives another file may have been picked.
    juce::MessageManager::callAsync (
        [safe = self, loaded = sourceGeneration]
        {
            if (safe != nullptr && safe->generation.load() == loaded)
                safe->sourceOpened();
        });

    return true;
}

void WaveformThumbnail::sourceOpened()
{
    sourceReady = true;
    scaleToOutputRate();
    reset();
}

void WaveformThumbnail::scaleToOutputRate()
{
    const std::lock_guard<std::mutex> lock (blockLock);

    // Without an output rate nothing can be placed; the source is scaled when the rate arrives.
    if (reader == nullptr || sampleRate.get() <= 0.0)
    {
        fileToOutputRatio = 1.0;
        lengthInSamples = 0;
        return;
    }

    fileToOutputRatio = reader->sampleRate / sampleRate.get();
    lengthInSamples = (std::uint64_t) std::floor ((double) reader->lengthInSamples / fileToOutputRatio.load());
}

bool WaveformThumbnail::reset()
{
    invalid = true;
    const std::lock_guard<std::mutex> lock (blockLock);

    for (auto& block : blocks)
    {
        clearBlock (*block, 0);
        block->values.clear();
    }

    if (!canLayOut())
    {
        samplesPerColumn = 0.0;
        return false;
    }

    if (reader == nullptr)
        samplesPerColumn = 0.0;
    else
        layOutBlocks();

    invalid = false;
    notify();
    return true;
}

void WaveformThumbnail::update()
{
    {
        // Under the lock the worker is never in the middle of a column, so the blocks can always
        // move at once: nothing has to be retried later.
        const std::lock_guard<std::mutex> lock (blockLock);

        if (reader == nullptr || samplesPerColumn.load() <= 0.0)
            return; // nothing is laid out: the next reset places the blocks

        const auto view = viewStart.get();
        const auto spanOf = [this] (const PeakBlock& b) { return getSpan (b); };
        const auto holds = [&] (const PeakBlock& b) { return b.start <= view && view <= b.start + spanOf (b); };

        auto& first = *blocks.front();
        auto& last = *blocks.back();
        const auto span = spanOf (first);

        if (holds (first))
        {
            if (first.start > 0)
            {
                if (first.start < span)
                {
                    layOutBlocks();
                }
                else
                {
                    auto moved = std::move (blocks.back());
                    blocks.pop_back();
                    clearBlock (*moved, first.start - span);
                    blocks.push_front (std::move (moved));
                }
            }
        }
        else if (holds (**std::next (blocks.begin())))
        {
            // the middle block: everything needed is computed or on its way
        }
        else if (holds (last))
        {
            const auto lastEnd = last.start + spanOf (last);

            if (lastEnd < lengthInSamples.load())
            {
                auto moved = std::move (blocks.front());
                blocks.pop_front();
                clearBlock (*moved, lastEnd);
                blocks.push_back (std::move (moved));
            }
        }
        else
        {
            layOutBlocks();
        }
    }

    notify();
}

std::uint64_t WaveformThumbnail::getSpan (const PeakBlock& block) const
{
    // A block spans a whole screen of samples: rounded, so that a product just below it loses no sample.
    return (std::uint64_t) std::llround ((double) block.values.size() * samplesPerColumn.load());
}

bool WaveformThumbnail::canLayOut() const
{
    return pixelsPerMs.get() > 0.0 && sampleRate.get() > 0.0 && columnWidth.get() > 0 &&
           getWidth() / columnWidth.get() > 0 &&
           (std::uint64_t) (getWidth() / pixelsPerMs.get() * sampleRate.get() / 1000.0) > 0;
}

void WaveformThumbnail::layOutBlocks()
{
    const auto columns = getWidth() / columnWidth.get();
    const auto samplesPerScreen = (std::uint64_t) (getWidth() / pixelsPerMs.get() * sampleRate.get() / 1000.0);
    samplesPerColumn = (double) samplesPerScreen / columns;

    // A column reads the file samples from floor(p x r) to floor((p + s) x r): never more than ceil(s x r) + 1.
    const auto capacity = (int) std::ceil (fileToOutputRatio.load() * samplesPerColumn.load()) + 1;
    const auto channels = (int) reader->numChannels;

    if (readBuffer.getNumChannels() != channels || readBuffer.getNumSamples() != capacity)
        readBuffer.setSize (channels, capacity);

    const auto before = (juce::int64) viewStart.get() - (juce::int64) samplesPerScreen;
    auto first = (std::uint64_t) std::max<juce::int64> (0, before);
    first -= first % samplesPerScreen;

    for (auto& block : blocks)
    {
        block->values.assign ((size_t) columns, Column{});
        clearBlock (*block, first);
        first += samplesPerScreen;
    }
}

void WaveformThumbnail::clearBlock (PeakBlock& block, std::uint64_t start)
{
    block.start = start;
    block.position = (double) start;
    block.done = false;
    std::fill (block.values.begin(), block.values.end(), Column{});
}

void WaveformThumbnail::resized()
{
    if (file.get().isNotEmpty() && !reset())
        startTimer (resetTimer, retryIntervalMs);
}

void WaveformThumbnail::timerCallback (int timerId)
{
    const auto succeeded = timerId == resetTimer ? reset() : true;

    if (succeeded)
    {
        stopTimer (timerId);
        repaint();
    }
}

bool WaveformThumbnail::hasWork() const
{
    return samplesPerColumn.load() > 0.0 && lengthInSamples.load() > 0 && !invalid.load();
}

bool WaveformThumbnail::areAllBlocksDone() const
{
    return std::all_of (blocks.begin(), blocks.end(), [] (const auto& b) { return b->done; });
}

void WaveformThumbnail::run()
{
    if (!openSource())
        return;

    while (!threadShouldExit())
    {
        // Nothing to compute, or all computed: sleep until a reset or an update wakes the worker.
        if (!hasWork() || computeColumns() || invalid.load())
            wait (-1);
        else
            wait (1);
    }
}

bool WaveformThumbnail::computeColumns()
{
    auto computed = false;

    for (size_t i = 0; i < 3; ++i)
    {
        const std::lock_guard<std::mutex> lock (blockLock);

        if (invalid.load() || reader == nullptr)
            break;

        auto& block = **std::next (blocks.begin(), (std::ptrdiff_t) i);

        if (!block.done)
            computed = computeColumn (block) || computed;
    }

    if (computed)
        postRepaint();

    const std::lock_guard<std::mutex> lock (blockLock);
    return areAllBlocksDone();
}

bool WaveformThumbnail::computeColumn (PeakBlock& block)
{
    const auto s = samplesPerColumn.load();
    const auto r = fileToOutputRatio.load();
    const auto length = lengthInSamples.load();
    const auto end = std::min (length, block.start + getSpan (block));

    if (block.values.empty() || block.position >= (double) end - 1.0)
    {
        block.done = true;
        return false;
    }

    // The last column ends exactly at the block's end (not half a sample short through rounding), so that the
    // next block goes on from the same sample.
    const auto columnEnd = block.position + s + 0.5 >= (double) end ? (double) end : block.position + s;
    const auto firstFileSample = (juce::int64) std::floor (block.position * r);
    const auto endFileSample = (juce::int64) std::floor (columnEnd * r);
    const auto count = (int) juce::jlimit<juce::int64> (1, readBuffer.getNumSamples(), endFileSample - firstFileSample);

    // A failed read leaves silence, never the samples of an earlier column.
    readBuffer.clear();
    auto* const* channels = readBuffer.getArrayOfWritePointers();
    const auto numChannels = readBuffer.getNumChannels();

    if (reader->read (reinterpret_cast<int* const*> (channels), numChannels, firstFileSample, count, false))
    {
        if (!reader->usesFloatingPointData)
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::convertFixedToFloat (
                    channels[c], reinterpret_cast<const int*> (channels[c]), 1.0f / (float) 0x7fffffff, count);
    }
    else
    {
        readBuffer.clear();
    }

    auto lowest = FLT_MAX;
    auto highest = -FLT_MAX;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (channels[c], count);
        lowest = std::min (lowest, range.getStart());
        highest = std::max (highest, range.getEnd());
    }

    const auto index =
        std::min (block.values.size() - 1, (size_t) std::lround ((block.position - (double) block.start) / s));
    const auto table = levelTable.get();
    const auto hi = mapLevel (highest, table);
    const auto lo = mapLevel (mirrored.get() ? -highest : lowest, table);
    block.values[index] = {lo, std::max (hi, lo)};
    block.position = columnEnd;
    block.done = false;
    return true;
}

void WaveformThumbnail::postRepaint()
{
    // One pending repaint at a time; the component may be gone by the time it arrives.
    if (repaintPending.exchange (true))
        return;

    juce::MessageManager::callAsync (
        [safe = self]
        {
            if (safe != nullptr)
            {
                safe->repaintPending = false;
                safe->repaint();
            }
        });
}

void WaveformThumbnail::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour.get());
    g.fillRect (g.getClipBounds());

    if (samplesPerColumn.load() <= 0.0 || columnWidth.get() <= 0)
        return;

    g.setColour (waveformColour.get());
    const std::lock_guard<std::mutex> lock (blockLock);

    for (const auto& block : blocks)
        drawBlock (g, *block, getLocalBounds().toFloat());
}

void WaveformThumbnail::drawBlock (juce::Graphics& g, const PeakBlock& block, juce::Rectangle<float> area) const
{
    const auto s = samplesPerColumn.load();
    const auto c = (double) columnWidth.get();
    const auto playHead = playHeadX.get();
    const auto view = (double) viewStart.get();
    const auto length = (double) lengthInSamples.load();
    const auto start = (double) block.start;
    const auto numValues = block.values.size();

    // Signed: near the start of the recording the left edge of the screen lies before sample 0.
    const auto leftSample = std::max (start, view - (double) (playHead / columnWidth.get()) * s);

    if (numValues == 0 || leftSample > start + (double) numValues * s)
        return;

    const auto v = (leftSample - start) / s;
    const auto first = std::floor (v);
    auto x = (double) playHead - c * (view - leftSample) / s - c * (v - first);
    const auto barWidth = std::max (1.0, 0.75 * c);
    const auto h = (double) area.getHeight();
    const auto centre = (double) area.getY() + h / 2.0;

    juce::Path bars;
    juce::Path clip;

    // Columns right of what is being painted (most of the block after the view) add nothing.
    const auto rightEdge = (double) g.getClipBounds().getRight();

    for (auto i = (size_t) first; i < numValues && x < rightEdge; ++i, x += c)
    {
        const auto columnStart = start + (double) i * s;

        if (columnStart >= length)
            break;

        const auto& column = block.values[i];
        const auto yLo = centre + h / 2.0 * column.lo;
        auto yHi = centre + h / 2.0 * column.hi;
        auto height = yHi - yLo;

        if (height < barWidth)
        {
            yHi += (barWidth - height) / 2.0;
            height = barWidth;
        }

        bars.addRoundedRectangle ((float) x, (float) (h - yHi), (float) barWidth, (float) height, (float) (0.4 * c));

        if (columnStart + s >= length)
            clip.addRectangle (0.0f, 0.0f, (float) ((length - columnStart) * c / s + x), (float) h);
    }

    if (bars.isEmpty())
        return;

    if (clip.isEmpty())
    {
        g.fillPath (bars);
        return;
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (clip);

    if (!g.isClipEmpty())
        g.fillPath (bars);
}
