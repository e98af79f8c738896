#pragma once

#include "ui/waveform/WaveformPanel.h"

/**
    The range selection over the bars: a highlight between two grab handles that the user drags.
    The handles never cross and stay within the recording; a handle held outside the strip asks
    the panel (through `dragHandle`) to scroll the view and the handle with it.
*/
class WaveformPanel::Selection : public juce::Component
{
public:
    explicit Selection (FilePlayer& player);
    ~Selection() override;

    /** What the panel's edge scrolling does while a handle is held outside the strip. */
    enum DragHandle
    {
        none = 0,
        leftHandleBefore = 1,
        leftHandleAfter = 2,
        rightHandleBefore = 3,
        rightHandleAfter = 4
    };

    static constexpr int handleWidth = 6;

    Property<int> dragHandle{none};
    /** A selection exists (the panel decides); only then is the range highlighted. */
    Property<bool> active{false};
    Property<std::uint64_t> startMs{0};
    Property<std::uint64_t> endMs{0};
    Property<int> playHeadX{0};
    Property<std::uint64_t> positionMs{0};
    Property<double> pixelsPerMs{0.0};

    juce::DrawableButton& getLeftHandle() { return leftHandle; }
    juce::DrawableButton& getRightHandle() { return rightHandle; }
    float getLeftX() const { return leftX; }
    float getRightX() const { return rightX; }

    /** The recording's length in whole milliseconds, as the handles are clamped to it. */
    std::uint64_t getLengthMs() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void resetRange (const juce::String& path);
    void outputRateChanged();
    void placeLeftHandle (std::uint64_t ms);
    void placeRightHandle (std::uint64_t ms);
    void placeHandles();
    double getHandleX (std::uint64_t ms) const;
    juce::DrawableButton* getHandleOf (const juce::MouseEvent& e);

    FilePlayer& player;
    juce::DrawableButton leftHandle{{}, juce::DrawableButton::ImageStretched};
    float leftX = 0.0f;
    juce::DrawableButton rightHandle{{}, juce::DrawableButton::ImageStretched};
    float rightX = 0.0f;
    ScopedConnection fileConnection, rateConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Selection)
};
