/*
 * Builds the transport bar's three image buttons and keeps them in step with the player and the
 * two jump-target properties. The player's file decides whether the buttons show or the logo is
 * painted instead. The player's playing flag drives the play button's toggle, which switches
 * between play and pause images. A target holding noJumpTarget disables its button. Clicks seek to
 * a target or toggle playback.
 */
#include "ui/waveform/TransportPanel.h"

#include "UiResources.h"
#include "app/Palette.h"
#include "audio/playback/FilePlayer.h"
#include "ui/waveform/JumpTarget.h"
#include "ui/widgets/EmbeddedDrawable.h"

namespace
{
// The light ink the images are recoloured to; the pressed and disabled shades replace it in
// copies.
const juce::Colour ink (0xfff9f9f9);
const juce::Colour inkDown (0xffcfcfcf);
const juce::Colour inkDisabled (0x7ff9f9f9);

std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable& image, juce::Colour to)
{
    // Works on a copy, so the source drawable stays usable for the other states.
    auto copy = image.createCopy();
    copy->replaceColour (ink, to);
    return copy;
}

/** A jump button: white ink made light grey, darker while pressed, half transparent when off. */
void setJumpImages (juce::DrawableButton& button, const char* data, int size)
{
    auto normal = loadDrawable (data, size);
    // White becomes the light ink first, so that recoloured finds ink to replace in its copies.
    normal->replaceColour (juce::Colours::white, ink);
    const auto down = recoloured (*normal, inkDown);
    const auto disabled = recoloured (*normal, inkDisabled);
    button.setImages (
        normal.get(), normal.get(), down.get(), disabled.get(), normal.get(), normal.get(), down.get(), disabled.get());
}
} // namespace

TransportPanel::TransportPanel (FilePlayer& filePlayer,
                                Property<std::uint64_t>& next,
                                Property<std::uint64_t>& previous)
    : player (filePlayer), nextTarget (next), previousTarget (previous),
      logo (loadDrawable (UiResources::transport_logo_svg, UiResources::transport_logo_svgSize))
{
    setOpaque (true);
    logo->replaceColour (juce::Colour (0xff000000), ink);

    const auto play = loadDrawable (UiResources::transport_play_svg, UiResources::transport_play_svgSize);
    const auto pause = loadDrawable (UiResources::transport_pause_svg, UiResources::transport_pause_svgSize);
    const auto playDown = recoloured (*play, inkDown);
    const auto pauseDown = recoloured (*pause, inkDown);
    // Play images serve the off states and pause images the on states, so the toggle set from
    // player.playing shows pause while playing.
    playButton.setImages (
        play.get(), play.get(), playDown.get(), play.get(), pause.get(), pause.get(), pauseDown.get(), pause.get());
    playButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colour (0x00ffffff));
    setJumpImages (nextButton, UiResources::transport_next_marker_svg, UiResources::transport_next_marker_svgSize);
    setJumpImages (
        previousButton, UiResources::transport_previous_marker_svg, UiResources::transport_previous_marker_svgSize);

    // The buttons have no text: their ids name them for whoever looks for them in the window.
    playButton.setComponentID ("play");
    nextButton.setComponentID ("nextMarker");
    previousButton.setComponentID ("previousMarker");

    for (auto* button : {&playButton, &nextButton, &previousButton})
    {
        button->addListener (this);
        // Added hidden; onFileChanged shows them once a file is loaded.
        addChildComponent (button);
    }

    fileConnection = player.file.changed.connectMethodScoped (this, &TransportPanel::onFileChanged);
    playingConnection = player.playing.changed.connectScoped (
        [this] (bool playing) { playButton.setToggleState (playing, juce::dontSendNotification); });
    nextConnection =
        nextTarget.changed.connectScoped ([this] (std::uint64_t t) { nextButton.setEnabled (t != noJumpTarget); });
    previousConnection = previousTarget.changed.connectScoped ([this] (std::uint64_t t)
                                                               { previousButton.setEnabled (t != noJumpTarget); });

    // Applies the file and the targets present at construction.
    onFileChanged (player.file.get());
    nextButton.setEnabled (nextTarget.get() != noJumpTarget);
    previousButton.setEnabled (previousTarget.get() != noJumpTarget);
}

TransportPanel::~TransportPanel()
{
    // Drops each connection before the buttons and the player reference can be left behind.
    fileConnection.reset();
    playingConnection.reset();
    nextConnection.reset();
    previousConnection.reset();
}

void TransportPanel::onFileChanged (const juce::String& path)
{
    // An empty path means no recording: the buttons hide and paint shows the logo in their place.
    for (auto* button : {&playButton, &nextButton, &previousButton})
        button->setVisible (path.isNotEmpty());

    repaint();
}

void TransportPanel::buttonClicked (juce::Button* button)
{
    // A jump passes the target to the player as it stands; a button whose target is noJumpTarget
    // is disabled and cannot be clicked.
    if (button == &previousButton)
        player.setPosition (previousTarget.get());
    else if (button == &nextButton)
        player.setPosition (nextTarget.get());
    else if (button == &playButton)
        // The running flag, not the published state, which lags: a quick second press pauses.
        player.isRunning() ? player.pause() : player.play();
}

void TransportPanel::resized()
{
    // Fixed places: the 32-pixel play button centred at x 283, and the 24-pixel jump buttons
    // centred at x 335 and x 227.
    playButton.setBounds (267, 20, 32, 32);
    nextButton.setBounds (323, 25, 24, 24);
    previousButton.setBounds (215, 25, 24, 24);
}

void TransportPanel::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    // A vertical gradient from dark grey at the top to lighter grey at the bottom, filled over the
    // clip area only.
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff4a4a4a), 0.0f, 0.0f, juce::Colour (0xff7f7f7f), 0.0f, h, false));
    g.fillRect (g.getClipBounds());

    // With a recording loaded the buttons take the logo's place, so only the background is drawn.
    if (player.file.get().isNotEmpty())
        return;

    // The logo, and a dot under it, at fixed spots where the buttons would stand.
    logo->drawWithin (g, {250.9f, 19.0f, 70.19f, 18.83f}, juce::RectanglePlacement::fillDestination, 1.0f);
    g.setColour (getColour (36));
    g.fillEllipse (277.61f, 45.38f, 15.07f, 15.07f);
}
