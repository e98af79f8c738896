#pragma once

#include "device/Property.h"
#include "ui/waveform/LevelTable.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

/**
    The level of a recording as a row of rounded bars, one per column of `columnWidth` pixels,
    scrolled so that the output sample `viewStart` sits at `playHeadX`. A worker thread opens the
    source (which can mean parsing a whole peaks file; a new source or the thumbnail's end stops
    the parse at its next read, and the worker is always waited for, never killed) and computes
    the bars into three blocks of one screen each (the one in view and its two neighbours); when
    the view moves into an outer block the far block is moved over and computed again, so that
    playback rarely recomputes what is on screen. The message thread only paints what the blocks
    hold. One lock guards the blocks: the worker holds it for one column at a time, layout changes
    and painting hold it while they touch them.
*/
class WaveformThumbnail : public juce::Component, public juce::Thread, private juce::MultiTimer
{
public:
    /** Takes over the level table (which may be empty); the worker starts with the first source. */
    WaveformThumbnail (juce::AudioFormatManager& formatManager, std::unique_ptr<std::vector<LevelPoint>> levelTable);
    ~WaveformThumbnail() override;

    /** Path of the source (any file the format manager reads); empty for none. */
    Property<juce::String> file;
    /** Output samples per second; the source is scaled to it. */
    Property<double> sampleRate{0.0};
    /** The x of the play head. */
    Property<int> playHeadX{0};
    /** The output sample shown at the play head. */
    Property<std::uint64_t> viewStart{0};
    /** The horizontal scale. */
    Property<double> pixelsPerMs{0.0};
    /** Pixels per bar column; read at the next reset and paint. */
    Property<int> columnWidth{1};
    Property<juce::Colour> backgroundColour{juce::Colour (0xffffffff)};
    Property<juce::Colour> waveformColour{juce::Colour (0xff000000)};
    /** Bars span -peak to +peak instead of minimum to maximum. */
    Property<bool> mirrored{false};

    /** A column's bar, each end a height between -1 and 1. */
    struct Column
    {
        float lo = 0.0f;
        float hi = 0.0f;
    };

    /** A copy of one block, for looking at what the worker made. */
    struct BlockState
    {
        std::uint64_t start = 0;
        double position = 0.0;
        bool done = false;
        std::vector<Column> values;
    };

    /** The three blocks in their order, copied. */
    std::vector<BlockState> getBlocks() const;

    /** Output samples per column; 0 while nothing can be laid out. */
    double getSamplesPerColumn() const { return samplesPerColumn.load(); }

    /** The source's length in output samples; 0 without a source. */
    std::uint64_t getLengthInSamples() const { return lengthInSamples.load(); }

    /** Whether the source of `file` has been opened (on the worker) and scaled (on the message thread). */
    bool isSourceReady() const { return sourceReady; }

    /** One pass of the worker: a column for every block not yet done; returns whether all are done. */
    bool computeColumns();

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct PeakBlock
    {
        std::uint64_t start = 0;
        double position = 0.0;
        bool done = false;
        std::vector<Column> values;
    };

    enum TimerId
    {
        resetTimer = 0
    };

    void run() override;
    void timerCallback (int timerId) override;

    void stopWorker();
    void loadSource();
    bool openSource();
    void sourceOpened();
    void scaleToOutputRate();
    bool reset();
    void update();
    std::uint64_t getSpan (const PeakBlock& block) const;
    bool canLayOut() const;
    void layOutBlocks();
    void clearBlock (PeakBlock& block, std::uint64_t start);
    bool hasWork() const;
    bool areAllBlocksDone() const;
    bool computeColumn (PeakBlock& block);
    void postRepaint();
    void drawBlock (juce::Graphics& g, const PeakBlock& block, juce::Rectangle<float> area) const;

    juce::AudioFormatManager& formatManager;
    std::unique_ptr<std::vector<LevelPoint>> levelTable;
    std::list<std::unique_ptr<PeakBlock>> blocks;
    mutable std::mutex blockLock;
    std::atomic<bool> invalid{false};
    std::atomic<bool> repaintPending{false};
    std::atomic<double> samplesPerColumn{0.0};
    std::atomic<double> fileToOutputRatio{1.0};
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> readBuffer;
    std::atomic<std::uint64_t> lengthInSamples{0};
    juce::File sourceFile;          // written before the worker starts, read by it
    int sourceGeneration = 0;       // the load of sourceFile; written before the worker starts, read by it
    std::atomic<int> generation{0}; // the latest load; a posted opening of another one is dropped
    bool sourceReady = false;
    // Made on the message thread before the worker exists: the worker only copies it into the
    // calls it posts, since making a component's first weak reference is not safe off that thread.
    const juce::Component::SafePointer<WaveformThumbnail> self{this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformThumbnail)
};
