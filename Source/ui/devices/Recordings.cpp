/*
 * Shows the scanner's entries as fixed-height rows inside a scrolling viewport and keeps them in
 * step with two scanner signals. A change of items deletes every row and builds one Item per entry
 * in the scanner's order, marking the one at selectedIndex. A change of selectedIndex only toggles
 * each row's selected flag. A press maps its position into the rows component and writes the hit
 * row's index, or -1, back to selectedIndex. The list, not the rows, paints each row's band, so
 * that a selection needs only a repaint.
 */
#include "ui/devices/Recordings.h"

#include "app/Fonts.h"
#include "app/Palette.h"
#include "audio/library/ZelkCorvaneContents.h"
#include "ui/widgets/ReadOnlyText.h"
#include "ui/widgets/TimeTexts.h"

namespace
{
const juce::Colour transparent (0x00000000);
} // namespace

Recordings::Recordings (ZelkCorvaneContents& scanner) : contents (scanner)
{
    setOpaque (true);
    addAndMakeVisible (viewport);
    addAndMakeVisible (rows);
    // False: rows is a member, so the viewport must not delete it.
    viewport.setViewedComponent (&rows, false);
    viewport.setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::all);
    viewport.setScrollBarsShown (true, false);

    // The count the signal carries is ignored; every change rebuilds all rows from getEntries().
    itemsConnection = contents.itemsChanged.connectScoped ([this] (int) { rebuild(); });
    selectionConnection = contents.selectedIndex.changed.connectMethodScoped (this, &Recordings::selectionChanged);
    // Applies the scroll bar colours once at construction.
    lookAndFeelChanged();
}

Recordings::~Recordings()
{
    // Both connections are cut before any member goes, so no signal can reach rebuild or
    // selectionChanged on a half-destroyed list.
    itemsConnection.reset();
    selectionConnection.reset();
}

void Recordings::clear()
{
    // Counting down keeps the remaining indices valid while children are removed.
    for (auto i = rows.getNumChildComponents(); --i >= 0;)
        rows.removeChildComponent (i);

    // True deletes the Items, which are detached from rows by now.
    items.clear (true);
}

void Recordings::rebuild()
{
    clear();
    // Read before the rows exist, so the new row at that index starts selected; an index past the
    // last entry, or -1, selects none.
    const auto selectedIndex = contents.selectedIndex.get();
    const auto& entries = contents.getEntries();

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        auto* item = items.add (std::make_unique<Item> (entry.durationSeconds, entry.fileTimeMs, entry.isUncompressed));
        item->selected.set ((int) i == selectedIndex);
        item->name.set (entry.name);
        // Presses on a row's labels reach the list too.
        item->addMouseListener (this, true);
        rows.addAndMakeVisible (item);
    }

    // Lays out the new rows and resizes the rows component; with 3 entries the rows take 0, 64 and
    // 128.
    resized();
}

void Recordings::selectionChanged (int index)
{
    for (int i = 0; i < items.size(); ++i)
        items[i]->selected.set (i == index);

    // The band colours come from paint(), so the list itself must repaint.
    repaint();
}

void Recordings::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double click picks nothing: its first may have been on a tile, whose
    // selection slid this list under the pointer, and a row it landed on is no choice.
    if (e.getNumberOfClicks() > 1)
        return;

    // eventComponent may be a row's label, since rows listen on their children; converting into
    // rows' space makes the hit test below work for either.
    const auto point = rows.getLocalPoint (e.eventComponent, e.position).toInt();
    // Stays -1 for a press below the last row, which clears the selection.
    auto index = -1;

    for (int i = 0; i < items.size(); ++i)
    {
        if (items[i]->getBounds().contains (point))
        {
            index = i;
            break;
        }
    }

    contents.selectedIndex.set (index);
}

void Recordings::lookAndFeelChanged()
{
    auto& scrollBar = viewport.getVerticalScrollBar();
    scrollBar.setColour (juce::ScrollBar::thumbColourId, getColour (2));
    scrollBar.setColour (juce::ScrollBar::backgroundColourId, getColour (21).darker (0.2f));
}

void Recordings::paint (juce::Graphics& g)
{
    g.setColour (getColour (21));
    g.fillRect (g.getClipBounds());

    for (int i = 0; i < items.size(); ++i)
    {
        const auto* item = items[i];
        const auto colour =
            item->selected.get() ? getColour (8).withAlpha ((juce::uint8) 0x33) : getColour (i % 2 == 0 ? 38 : 37);
        // The item's bounds pass through the viewport's scroll into list coordinates, and the band
        // is widened to the full list width, reaching under the scroll bar.
        const auto band = getLocalArea (item, item->getLocalBounds()).withWidth (juce::jmax (0, getWidth()));
        g.setColour (colour);
        g.fillRect (band);
    }
}

void Recordings::resized()
{
    // Rows stop short of the scroll bar's thickness.
    const auto w = getWidth() - viewport.getScrollBarThickness();

    for (int i = 0; i < items.size(); ++i)
        items[i]->setBounds (0, rowHeight * i, w, rowHeight);

    // Rows are at least as tall as the list: 3 rows give 192, but a 500-pixel list makes them 500,
    // so presses below the last row still land in rows.
    rows.setBounds (0, 0, w, juce::jmax (rowHeight * items.size(), getHeight()));
    viewport.setBounds (getLocalBounds());
    // Setting the current position again limits it to the new content height.
    viewport.setViewPosition (viewport.getViewPosition());
    repaint();
}

Recordings::Item::Item (float durationSeconds, const juce::int64& fileTimeMs, bool isUncompressed)
{
    setUpLabel (nameLabel, {}, FontStyle::bold, 14.0f, juce::Justification::centredLeft);
    nameLabel.setColour (juce::Label::outlineColourId, transparent);
    addAndMakeVisible (nameLabel);

    setUpLabel (tagLabel, juce::translate ("Uncompressed"), FontStyle::regular, 12.0f, juce::Justification::left);
    tagLabel.setColour (juce::Label::outlineColourId, transparent);
    addChildComponent (tagLabel);
    // Added hidden so that only an uncompressed recording shows the tag.
    tagLabel.setVisible (isUncompressed);

    setUpLabel (dateLabel,
                makeDateText (fileTimeMs, juce::Time::currentTimeMillis()),
                FontStyle::regular,
                14.0f,
                juce::Justification::centredLeft);
    addAndMakeVisible (dateLabel);

    setUpLabel (durationLabel,
                formatTime (durationSeconds, false, false),
                FontStyle::regular,
                14.0f,
                juce::Justification::centredRight);
    addAndMakeVisible (durationLabel);

    // The name label stays empty until name is set, as rebuild does right after construction.
    nameConnection = name.changed.connectScoped ([this] (const juce::String& text)
                                                 { nameLabel.setText (text, juce::dontSendNotification); });
    lookAndFeelChanged();
}

Recordings::Item::~Item() = default;

juce::String
Recordings::Item::makeDateText (juce::int64 fileTimeMs, juce::int64 nowMs, const RegionalDateTimeFormat& format)
{
    const auto moment = juce::Time (fileTimeMs);
    auto text = formatDateTime (moment, true, false, format);
    const auto date = formatDateTime (moment, false, false, format);

    // Only a recording of today's date says so; its date text leads the whole text.
    if (date.isNotEmpty() && date == formatDateTime (juce::Time (nowMs), false, false, format))
        text = juce::translate ("TODAY") + text.substring (date.length());

    return text;
}

void Recordings::Item::lookAndFeelChanged()
{
    for (auto* label : {&nameLabel, &tagLabel, &dateLabel, &durationLabel})
        label->setColour (juce::Label::textColourId, getColour (3));
}

void Recordings::Item::resized()
{
    // Fixed offsets inside a 64-pixel row: name and tag on the first line, date and duration at y
    // 36.
    nameLabel.setBounds (12, 12, getWidth() - 12, 16);
    tagLabel.setBounds (178, 12, 100, 14);
    dateLabel.setBounds (12, 36, 160, 14);
    durationLabel.setBounds (208, 36, 60, 14);
}
