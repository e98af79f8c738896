/*
 * Keeps two drag handles, and a highlight between them, in step with a millisecond range over the
 * waveform. The range lives in startMs and endMs. A change to either one, or to the play-head x,
 * the position or the scale, makes getHandleX recompute a handle's x, and the handle is moved by a
 * transform. Drags on the handles reach this component through the mouse listener added in the
 * constructor. They map the pointer back to milliseconds and set the range, or, outside the strip,
 * report through dragHandle which edge the pointer has left by. A new file resets the range to the
 * whole recording.
 */
#include "ui/waveform/Selection.h"

#include "UiResources.h"
#include "audio/playback/FilePlayer.h"
#include "ui/widgets/EmbeddedDrawable.h"

namespace
{
// The ink colour in the handle images that each state's recolouring replaces.
const juce::Colour handleInk (0xff000000);

/** A handle's two images: grey while resting, blue while held. */
void setHandleImages (juce::DrawableButton& handle, const char* svg, int svgSize)
{
    // The held copy is taken before the resting image is recoloured, so each one still finds the
    // original black ink to replace.
    auto normal = loadDrawable (svg, svgSize);
    auto held = normal->createCopy();
    normal->replaceColour (handleInk, juce::Colour (0xffcfcfcf));
    held->replaceColour (handleInk, juce::Colour (0xff82baee).withAlpha (0.9f));
    // The held image serves the toggled-on states that mouseDown and mouseUp switch, and the on
    // background is fully transparent so only the image shows.
    handle.setImages (normal.get(), nullptr, nullptr, nullptr, held.get(), held.get(), held.get());
    handle.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
}
} // namespace

WaveformPanel::Selection::Selection (FilePlayer& filePlayer) : player (filePlayer)
{
    setHandleImages (leftHandle, UiResources::selection_handle_left_svg, UiResources::selection_handle_left_svgSize);
    setHandleImages (rightHandle, UiResources::selection_handle_right_svg, UiResources::selection_handle_right_svgSize);

    // Named by id, as they have no text.
    leftHandle.setComponentID ("selectionStart");
    rightHandle.setComponentID ("selectionEnd");

    for (auto* handle : {&leftHandle, &rightHandle})
    {
        // The handles' mouse events also come to this component, where getHandleOf tells which
        // handle they came from.
        handle->addMouseListener (this, false);
        addAndMakeVisible (*handle);
    }

    active.changed.connect ([this] (bool) { repaint(); });
    // A range bound only moves its own handle, while the play-head x, position and scale move
    // both.
    startMs.changed.connect ([this] (std::uint64_t ms) { placeLeftHandle (ms); });
    endMs.changed.connect ([this] (std::uint64_t ms) { placeRightHandle (ms); });
    playHeadX.changed.connect ([this] (int) { placeHandles(); });
    positionMs.changed.connect ([this] (std::uint64_t) { placeHandles(); });
    pixelsPerMs.changed.connect ([this] (double) { placeHandles(); });
    fileConnection = player.file.changed.connectMethodScoped (this, &Selection::resetRange);
}

WaveformPanel::Selection::~Selection()
{
    // Drops the file connection and the handle listeners before the members are destroyed.
    fileConnection.reset();
    leftHandle.removeMouseListener (this);
    rightHandle.removeMouseListener (this);
}

std::uint64_t WaveformPanel::Selection::getLengthMs() const
{
    // Truncates toward zero: a length of 12.3456 s gives 12345 ms.
    return (std::uint64_t) (player.getLengthInSeconds() * 1000.0f);
}

void WaveformPanel::Selection::resetRange (const juce::String&)
{
    // Announced even when unchanged, so that every new file places the handles and the export state.
    startMs.forceSet (0);
    endMs.forceSet (getLengthMs());
}

double WaveformPanel::Selection::getHandleX (std::uint64_t ms) const
{
    // Signed: a range that starts before the visible part lies left of the strip.
    return ((double) ms - (double) positionMs.get()) * pixelsPerMs.get() + (double) playHeadX.get();
}

void WaveformPanel::Selection::placeLeftHandle (std::uint64_t ms)
{
    // The left handle's right edge marks the start. Its x is kept between -handleWidth, where the
    // whole handle sits just off the left, and getRight(), and the handle is drawn handleWidth to
    // the left of that x.
    leftX = (float) juce::jlimit (-(double) handleWidth, (double) getRight(), getHandleX (ms));
    leftHandle.setTransform (juce::AffineTransform::translation (leftX - (float) handleWidth, 0.0f));
    repaint();
}

void WaveformPanel::Selection::placeRightHandle (std::uint64_t ms)
{
    // The right handle's left edge marks the end, kept between 0 and getRight() plus handleWidth,
    // so it too can sit just off the edge.
    rightX = (float) juce::jlimit (0.0, (double) (getRight() + handleWidth), getHandleX (ms));
    rightHandle.setTransform (juce::AffineTransform::translation (rightX, 0.0f));
    repaint();
}

void WaveformPanel::Selection::placeHandles()
{
    placeLeftHandle (startMs.get());
    placeRightHandle (endMs.get());
}

void WaveformPanel::Selection::resized()
{
    // Each handle keeps its x and takes the full height at handleWidth wide; its placement along
    // the strip comes from the transform.
    for (auto* handle : {&leftHandle, &rightHandle})
        handle->setBounds (handle->getX(), handle->getY(), handleWidth, getHeight());

    placeHandles();
}

void WaveformPanel::Selection::paint (juce::Graphics& g)
{
    // Nothing is highlighted before the scale is known or while the panel reports no selection.
    if (pixelsPerMs.get() <= 0.0 || !active.get())
        return;

    g.setColour (juce::Colour (0x7fadd8e6));
    // Using min and abs keeps the rectangle's width non-negative whichever x is larger.
    g.fillRect (std::min (leftX, rightX), 0.0f, std::abs (leftX - rightX), (float) getHeight());
}

juce::DrawableButton* WaveformPanel::Selection::getHandleOf (const juce::MouseEvent& e)
{
    if (e.originalComponent == &leftHandle)
        return &leftHandle;

    if (e.originalComponent == &rightHandle)
        return &rightHandle;

    return nullptr;
}

void WaveformPanel::Selection::mouseDown (const juce::MouseEvent& e)
{
    // Shows the held image while pressed, without sending a click notification.
    if (auto* handle = getHandleOf (e))
        handle->setToggleState (true, juce::dontSendNotification);
}

void WaveformPanel::Selection::mouseDrag (const juce::MouseEvent& e)
{
    auto* handle = getHandleOf (e);

    if (handle == nullptr || pixelsPerMs.get() <= 0.0)
        return;

    // The pointer stands on a whole pixel of the screen. The event's own whole position would be cut down in the
    // handle's coordinates, which its placement shifts by a fraction of a pixel: a drop on the play head would
    // land a pixel short of it.
    const auto strip = getScreenBounds();
    const auto pointer = e.eventComponent->localPointToGlobal (e.position).roundToInt();
    const auto isLeft = handle == &leftHandle;

    // Outside the strip the range is not set here: the direction is published, and the panel's
    // timer moves the handle and the view.
    if (!strip.contains (pointer))
    {
        if (pointer.x < strip.getX())
            dragHandle.set (isLeft ? leftHandleBefore : rightHandleBefore);
        else
            dragHandle.set (isLeft ? leftHandleAfter : rightHandleAfter);

        return;
    }

    dragHandle.set (none);
    // This inverts getHandleX. With playHeadX 400, positionMs 10000 and pixelsPerMs 0.1, a pointer
    // 450 pixels into the strip gives (450 - 400) / 0.1 + 10000 = 10500 ms.
    const auto ms =
        (double) (pointer.x - strip.getX() - playHeadX.get()) / pixelsPerMs.get() + (double) positionMs.get();
    // Cut to a whole millisecond and clamped to the recording's length.
    const auto clamped = (std::uint64_t) juce::jlimit (0.0, (double) getLengthMs(), std::trunc (ms));

    // The held handle stops at the other one, so start never passes end.
    if (isLeft)
        startMs.set (std::min (endMs.get(), clamped));
    else
        endMs.set (std::max (startMs.get(), clamped));
}

void WaveformPanel::Selection::mouseUp (const juce::MouseEvent& e)
{
    if (auto* handle = getHandleOf (e))
    {
        // Releasing also ends any edge scroll the panel is running.
        handle->setToggleState (false, juce::dontSendNotification);
        dragHandle.set (none);
    }
}
