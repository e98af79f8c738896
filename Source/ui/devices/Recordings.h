#pragma once

#include "device/Property.h"
#include "device/ScopedConnection.h"
#include "platform/RegionalDateTimeFormat.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZelkCorvaneContents;

/**
    The recordings of the chosen transmitter's drive, one row each in the scanner's order (newest
    first), in a scrolling list. Pressing a row selects its recording through the scanner's
    selectedIndex; the second press of a double click selects nothing. Every list the scanner
    delivers builds all rows again; the scroll offset stays as far as the new list allows. Message
    thread only.
*/
class Recordings : public juce::Component
{
public:
    static constexpr int rowHeight = 64;

    explicit Recordings (ZelkCorvaneContents& contents);
    ~Recordings() override;

    /** One recording: name, an "Uncompressed" tag, date and time, and duration. It paints nothing: the list paints its
     * band. */
    class Item : public juce::Component
    {
    public:
        Item (float durationSeconds, const juce::int64& fileTimeMs, bool isUncompressed);
        ~Item() override;

        /**
            The date and time of a recording, with "TODAY" in place of the date when it is the
            date of `nowMs`; empty for a time of 0 (the filesystem keeps none).
        */
        static juce::String
        makeDateText (juce::int64 fileTimeMs,
                      juce::int64 nowMs,
                      const RegionalDateTimeFormat& format = RegionalDateTimeFormat::getUserDefault());

        Property<bool> selected{false};
        Property<juce::String> name;

        juce::Label& getNameLabel() { return nameLabel; }
        juce::Label& getTagLabel() { return tagLabel; }
        juce::Label& getDateLabel() { return dateLabel; }
        juce::Label& getDurationLabel() { return durationLabel; }

        void lookAndFeelChanged() override;
        void resized() override;

    private:
        juce::Label nameLabel, tagLabel, dateLabel, durationLabel;
        ScopedConnection nameConnection;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Item)
    };

    /** Deletes every row (a new drive is on its way). */
    void clear();

    int getNumItems() const { return items.size(); }
    Item* getItem (int index) const { return items[index]; }
    juce::Viewport& getViewport() { return viewport; }

    void mouseDown (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void rebuild();
    void selectionChanged (int index);

    ZelkCorvaneContents& contents;
    juce::OwnedArray<Item> items;
    juce::Viewport viewport;
    juce::Component rows; // the viewport's viewed component; goes before the viewport
    ScopedConnection itemsConnection, selectionConnection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Recordings)
};
